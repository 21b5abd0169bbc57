#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replay_fixture.h"

namespace spaceduel {
namespace {

namespace fs = std::filesystem;

TEST_F(ReplayTool, RefusesBadCommandLinesAndScriptsWithOneLine) {
    Write("good", "0 Esc\n");
    Write("bad", "# header\n0 Enter\n0 Jump\n");
    const fs::path d = dir;
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"", "no key script"},
        {(d / "good").string() + " --until-poll", "--until-poll"},
        {(d / "good").string() + " --until-poll 12x", "--until-poll"},
        {(d / "good").string() + " --frobnicate", "unknown option"},
        {(d / "good").string() + " " + (d / "good").string(), "more than one"},
        {(d / "missing").string(), "cannot read"},
        {d.string(), "cannot read"},  // a folder is no key script
        {(d / "bad").string(), "line 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args + " " + Outputs()), 2) << c.args;
        const std::string err = Read(dir / "stderr");
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(AnyOutputWritten()) << c.args;
    }
}

TEST_F(ReplayTool, WritesStateScreenAndSoundOfTheContract) {
    const fs::path script = Write("empty", "# nothing pressed\n");
    ASSERT_EQ(Run(script.string() + " " + Outputs()), 0) << Read(dir / "stderr");

    const auto state = nlohmann::ordered_json::parse(Read(dir / "state.json"));
    std::vector<std::string> keys;
    for (auto& [k, v] : state.items()) keys.push_back(k);
    const std::vector<std::string> wantKeys = {"phase",    "round",   "polls",  "randomSeed",
                                               "quitFlag", "lastKey", "purses", "ships"};
    EXPECT_EQ(keys, wantKeys);
    EXPECT_EQ(state["phase"], "selection");  // the first hangar waits for a key
    EXPECT_EQ(state["round"], 1);
    EXPECT_EQ(state["polls"], 0);
    EXPECT_EQ(state["randomSeed"], 0);
    EXPECT_EQ(state["quitFlag"], false);
    ASSERT_EQ(state["purses"].size(), 2u);
    EXPECT_EQ(state["purses"][0]["money"], 750);
    EXPECT_EQ(state["purses"][1]["keptClass"], 0);

    const std::vector<std::string> shipFields = {
        "playerFlag",   "shipClass",    "firstColour",      "secondColour",      "weaponColour",
        "hull",         "rightWeapon",  "leftWeapon",       "weaponRange",       "maxHull",
        "engineSpeed",  "energy",       "maxEnergy",        "recharge",          "turningSpeed",
        "acceleration", "breaksSpeed",  "x",                "y",                 "heading",
        "exactX",       "exactY",       "speed",            "missileX",          "missileY",
        "missileLife",  "futonX",       "futonY",           "futonLife",         "mode",
        "savedFirstColour", "savedSecondColour", "savedWeaponColour", "modeTimer"};
    ASSERT_EQ(state["ships"].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> fields;
        for (auto& [k, v] : state["ships"][i].items()) fields.push_back(k);
        EXPECT_EQ(fields, shipFields);
    }
    EXPECT_EQ(state["ships"][0]["playerFlag"], 1);
    EXPECT_EQ(state["ships"][1]["playerFlag"], 0);
    EXPECT_EQ(state["ships"][0]["firstColour"], 4);

    // An 8-bit RGB PNG of 640 x 480: signature, then the IHDR chunk.
    const std::string png = Read(dir / "screen.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    auto be32 = [&](size_t at) {
        return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
               uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 2);  // colour type RGB

    EXPECT_TRUE(fs::exists(dir / "sound.txt"));
}

TEST_F(ReplayTool, ReadsTheScriptFromStandardInput) {
    const fs::path script = Write("script", "# nothing\n");
    ASSERT_EQ(Run("- --state " + (dir / "state.json").string() + " <" + script.string()), 0);
    EXPECT_TRUE(fs::exists(dir / "state.json"));
    EXPECT_FALSE(fs::exists(dir / "screen.png"));
}

}  // namespace
}  // namespace spaceduel
