#include "tools/run_outputs.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/game_state.h"
#include "core/run_status.h"
#include "platform/palette.h"

namespace spaceduel {

namespace {

nlohmann::ordered_json ShipJson(const Ship& s) {
    nlohmann::ordered_json j;
    j["playerFlag"] = s.playerFlag;
    j["shipClass"] = s.shipClass;
    j["firstColour"] = s.firstColour;
    j["secondColour"] = s.secondColour;
    j["weaponColour"] = s.weaponColour;
    j["hull"] = s.hull;
    j["rightWeapon"] = s.rightWeapon;
    j["leftWeapon"] = s.leftWeapon;
    j["weaponRange"] = s.weaponRange;
    j["maxHull"] = s.maxHull;
    j["engineSpeed"] = s.engineSpeed;
    j["energy"] = s.energy;
    j["maxEnergy"] = s.maxEnergy;
    j["recharge"] = s.recharge;
    j["turningSpeed"] = s.turningSpeed;
    j["acceleration"] = s.acceleration;
    j["breaksSpeed"] = s.breaksSpeed;
    j["x"] = s.x;
    j["y"] = s.y;
    j["heading"] = s.heading;
    j["exactX"] = s.exactX;
    j["exactY"] = s.exactY;
    j["speed"] = s.speed;
    j["missileX"] = s.missileX;
    j["missileY"] = s.missileY;
    j["missileLife"] = s.missileLife;
    j["futonX"] = s.futonX;
    j["futonY"] = s.futonY;
    j["futonLife"] = s.futonLife;
    j["mode"] = s.mode;
    j["savedFirstColour"] = s.savedFirstColour;
    j["savedSecondColour"] = s.savedSecondColour;
    j["savedWeaponColour"] = s.savedWeaponColour;
    j["modeTimer"] = s.modeTimer;
    return j;
}

}  // namespace

std::string StateJson(const HeadlessPlatform& pf) {
    nlohmann::ordered_json j;
    j["phase"] = PhaseName(game.runStatus.phase);
    j["round"] = game.runStatus.round;
    j["polls"] = pf.Polls();
    j["randomSeed"] = game.random.seed;
    j["quitFlag"] = game.quitFlag;
    j["lastKey"] = game.lastKey;
    j["purses"] = nlohmann::ordered_json::array();
    j["ships"] = nlohmann::ordered_json::array();
    for (int p = 1; p <= 2; ++p) {
        j["purses"].push_back({{"money", game.Purses[p].money}, {"keptClass", game.Purses[p].keptClass}});
        j["ships"].push_back(ShipJson(game.Players[p]));
    }
    // nlohmann writes doubles with 17 significant digits, enough to read
    // back the very same value.
    return j.dump(2) + "\n";
}

bool WriteScreenPng(const HeadlessPlatform& pf, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> rgb = pf.ShownRgb();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * kScreenWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

std::string ToneLogText(const HeadlessPlatform& pf) {
    std::string out;
    for (const ToneEvent& e : pf.ToneLog()) out += std::to_string(e.ms) + "\t" + std::to_string(e.hz) + "\n";
    return out;
}

}  // namespace spaceduel
