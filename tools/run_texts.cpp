// The texts a scripted run leaves behind, apart from the files they go to:
// the browser's replay writes them too.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/game_state.h"
#include "core/run_status.h"
#include "tools/run_outputs.h"

namespace spaceduel {

namespace {

// ordered_json keeps keys in the order they are first set, so the order of these lines is the
// order in the text. Moving one changes the written file even when every value stays the same.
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

// Apart from the poll count, which comes from `pf`, everything is read from the global game data.
// It must therefore be called after the run and before the next ResetGameData.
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
    // Seats count from 1 in the game data but from 0 in the JSON arrays: Players[1] becomes
    // ships[0].
    for (int p = 1; p <= 2; ++p) {
        // nlohmann turns a list of pairs that each start with a string into an object, not into
        // nested arrays.
        j["purses"].push_back({{"money", game.Purses[p].money}, {"keptClass", game.Purses[p].keptClass}});
        j["ships"].push_back(ShipJson(game.Players[p]));
    }
    // nlohmann writes doubles with 17 significant digits, enough to read
    // back the very same value.
    return j.dump(2) + "\n";
}

void ToneLogWriter::Tone(const ToneEvent& event) {
    // Only the first failure is kept, since error_ is no longer 0 afterwards. EIO stands in when
    // errno is 0, so a failed write cannot look like success in Failure().
    if (std::fprintf(file_, "%" PRId64 "\t%d\n", event.ms, event.hz) < 0 && error_ == 0) error_ = errno ? errno : EIO;
}

}  // namespace spaceduel
