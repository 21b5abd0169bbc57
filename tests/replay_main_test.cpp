#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "replay_fixture.h"

namespace spaceduel {
namespace {

namespace fs = std::filesystem;

// AddressSanitizer's shadow memory alone is more than a 200 MB limit allows,
// and it makes every figure of memory its own.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif

// Both confirm a Star Fighter, walk to "Done", start the duel; player 1
// fires at poll 5000 and quits at 90000.
const char* const kDuelScript = "0 Enter Space\n0 Up w\n0 Esc\n5000 PgUp\n90000 Ctrl-Q\n";

// A script is checked to its end before it counts as good: the `late` one goes wrong at poll 95000
// and is refused although the run would stop at poll 10.
TEST_F(ReplayTool, RefusesBadCommandLinesAndScriptsWithOneLine) {
    Write("good", "0 Esc\n");
    Write("bad", "# header\n0 Enter\n0 Jump\n");
    // Both polls are too large for 64 bits and the second is just one less than the first, so the
    // falling order has to be seen without cutting both to the same maximum.
    Write("falling", "100000000000000000000 Enter\n99999999999999999999 Space\n");
    Write("late", std::string(kDuelScript) + "95000 Jump\n");  // bad past where the run stops
    Write("long", "0 Enter " + std::string(10'000'000, 'K') + "\n");
    const fs::path d = dir;
    fs::resize_file(Write("huge", "0 Esc\n"), kMaxKeyScriptBytes + 1);  // sparse: refused unread
    const std::string good = (d / "good").string();
    struct Case {
        std::string args;
        std::string says;
    };
    // Outputs() is appended to each case, so an option left without its value, such as
    // --until-poll, is followed by --state. /proc/self/mem can be opened but its first read fails,
    // as nothing is mapped at address 0; a missing file already fails on opening.
    const Case cases[] = {
        {"", "no key script given; run 'spaceduel-replay --help' for the options"},
        {good + " --until-poll", "--until-poll"},
        {good + " --until-poll 12x", "--until-poll needs a whole number >= 0, not '12x'"},
        {good + " --until-poll 1 --until-poll 2", "--until-poll given twice"},
        {good + " --computer 3", "--computer needs 1, 2 or both, not '3'"},
        {good + " --computer", "--computer needs 1, 2 or both"},
        {good + " --level hard", "--level needs --computer"},
        {good + " --computer-seed 7", "--computer-seed needs --computer"},
        {good + " --computer both --level best", "--level needs easy, normal or hard, not 'best'"},
        {good + " --computer 1 --computer-seed 4294967296", "--computer-seed needs a whole number from 0 to 4294967295"},
        {good + " --computer 1 --computer 2", "--computer given twice"},
        {good + " --bogus", "unknown option '--bogus'; run 'spaceduel-replay --help' for the options"},
        {good + " --" + std::string(100'000, 'b'), "unknown option '--bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb'..."},
        {good + " --state --screen", "--state needs a file name, not '--screen'"},
        {good + " " + good, "more than one"},
        {(d / "missing").string(), "cannot read key script"},
        {d.string(), "cannot read key script"},  // a folder is no key script
        {(d / "bad").string(), "line 3: unknown key 'Jump'"},
        // A read error is no end of the script.
        {"- <" + d.string(), "cannot read key script '-': Is a directory"},
        {"/proc/self/mem", "cannot read key script '/proc/self/mem': Input/output error"},
        {"- <&-", "cannot read key script '-': standard input is closed"},
        {"- <" + (d / "falling").string(),
         "line 2: poll '99999999999999999999' is below the previous line's '100000000000000000000'"},
        {(d / "late").string() + " --until-poll 10", "line 6: unknown key 'Jump'"},
        {(d / "long").string(), "line 1: unknown key 'KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK'..."},
        {(d / "huge").string(), "is longer than " + std::to_string(kMaxKeyScriptBytes) + " bytes"},
    };
    const std::vector<std::string> inputs = Files();
    for (const Case& c : cases) {
        const std::string what = c.args.substr(0, 80);
        EXPECT_EQ(Run(c.args + " " + Outputs()), 2) << what;
        const std::string err = Read(dir / "stderr");
        EXPECT_NE(err.find(c.says), std::string::npos) << what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // This holds for the key of ten million characters and the option of 100,000 as well,
        // because the message quotes just the start of a long word and then '...'.
        EXPECT_LT(err.size(), 200u) << what;
        EXPECT_EQ(Files(), inputs) << what;  // no output, not even a temporary one
    }
}

// Every output goes to a temporary file first; when one cannot be written
// none appears, and the files that had those names before are kept.
// A recording ends with the polls its run answered; it replays to there,
// not to its last key, unless a poll limit is given.
TEST_F(ReplayTool, ARecordingPlaysToItsEndLine) {
    const fs::path keys = Write("rec.keys", "0 Enter Space\n0 Up w\n0 Esc\n5000 PgUp\n# end polls 90000\n");
    const std::string state = " --state " + (dir / "state.json").string();
    for (const auto& [extra, polls] : {std::pair<std::string, int>{"", 90000}, {" --until-poll 6000", 6000}}) {
        ASSERT_EQ(Run(keys.string() + state + extra), 0) << Read(dir / "stderr");
        const auto json = nlohmann::json::parse(Read(dir / "state.json"));
        EXPECT_EQ(json["polls"], polls) << extra;
        EXPECT_EQ(json["phase"], "battle") << extra;
    }
    Write("rec.keys", "0 Enter Space\n9000 a\n# end polls 8000\n");
    EXPECT_EQ(Run(keys.string() + state), 2);
    EXPECT_EQ(Read(dir / "stderr"),
              "spaceduel-replay: key script line 3: end polls '8000' is below the last key's poll '9000'\n");
}

// A bad line after a key that would take the run years to reach is told at
// once for a file; from standard input it is met as the run goes.
TEST_F(ReplayTool, AFileIsCheckedWholeBeforeItPlays) {
    const fs::path keys =
        Write("far.keys", "0 Enter Space\n0 Up w\n0 Esc\n5000000000000 PgUp\n5000000000001 Jump\n");
    EXPECT_EQ(Run(keys.string() + " " + Outputs(), "timeout 60"), 2);
    EXPECT_EQ(Read(dir / "stderr"), "spaceduel-replay: key script line 5: unknown key 'Jump'\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"far.keys"});
    Write("near.keys", "0 Enter Space\n0 Up w\n0 Esc\n50 PgUp\n60 Jump\n");
    EXPECT_EQ(Run("- " + Outputs() + " <" + (dir / "near.keys").string()), 2);
    EXPECT_EQ(Read(dir / "stderr"), "spaceduel-replay: key script line 5: unknown key 'Jump'\n");
}

// A temporary of a run killed outright goes at the next run that writes the
// same file; one of a run still going, and anything else hidden, stays.
TEST_F(ReplayTool, TemporariesOfAKilledRunAreTakenAway) {
    const fs::path keys = Write("keys", "0 Esc\n");
    const std::string live = ".state.json." + std::to_string(::getpid()) + ".Ab3xYz";
    for (const char* name : {".state.json.999999999.Ab3xYz", ".state.json.4194305.q1w2e3"})
        Write(name, "left by a killed run");
    Write(live, "a run still going");
    Write(".state.json.notapid", "the player's");
    ASSERT_EQ(Run(keys.string() + " --state " + (dir / "state.json").string()), 0) << Read(dir / "stderr");
    EXPECT_EQ(Files(), (std::vector<std::string>{live, ".state.json.notapid", "keys", "state.json"}));
}

// Every output goes to a temporary file first; when one cannot be written
// none appears, and the files that had those names before are kept.
TEST_F(ReplayTool, AnOutputThatCannotBeWrittenLeavesNoOutputBehind) {
    const fs::path keys = Write("keys", kDuelScript);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* option;
        std::string path;
        std::string says;
    };
    // The first three paths cannot be created or replaced as files. /dev/full does open, but
    // answers each write with "No space left on device", so that error comes from the writing and
    // must still be noticed.
    const Case cases[] = {
        {"--screen", (dir / "no-such-folder" / "screen.png").string(), "cannot write screen file '"},
        {"--sound", (dir / "folder").string(), "Is a directory"},
        {"--state", (dir / "keys" / "state.json").string(), "Not a directory"},
        {"--state", "/dev/full", "cannot write state file '/dev/full': No space left on device"},
        {"--sound", "/dev/full", "cannot write sound file '/dev/full': No space left on device"},
    };
    for (const Case& c : cases) {
        // Written anew for each case. There is no earlier sound.txt, so the listing below checks
        // both that old files stay and that a new one does not appear.
        Write("state.json", "earlier state");
        Write("screen.png", "earlier screen");
        const std::vector<std::string> before = Files();
        // Stopping one poll after the shot at 5000 keeps the run short and still gives it tones to
        // write.
        std::string args = keys.string() + " --until-poll 5001";
        for (const char* option : {"--state", "--screen", "--sound"}) {
            const std::string name = std::string(option) == "--state"    ? "state.json"
                                     : std::string(option) == "--screen" ? "screen.png"
                                                                         : "sound.txt";
            // Just the case's own option gets the bad path; the other two could be written and
            // must still not be. One side is made a string because two char pointers would compare
            // as addresses.
            const std::string path = option == std::string(c.option) ? c.path : (dir / name).string();
            args += std::string(" ") + option + " " + path;
        }
        EXPECT_EQ(Run(args), 1) << c.path;
        const std::string err = Read(dir / "stderr");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(Files(), before) << c.path;
        EXPECT_EQ(Read(dir / "state.json"), "earlier state");
        EXPECT_EQ(Read(dir / "screen.png"), "earlier screen");
    }
    // And when all can be written, all are replaced.
    ASSERT_EQ(Run(keys.string() + " --until-poll 5001 " + Outputs()), 0) << Read(dir / "stderr");
    EXPECT_EQ(Files(), (std::vector<std::string>{"folder", "keys", "screen.png", "sound.txt", "state.json"}));
    EXPECT_EQ(Read(dir / "screen.png").substr(1, 3), "PNG");
    EXPECT_FALSE(Read(dir / "sound.txt").empty());
}

// A disk that fills up while the outputs are written: a small file system
// of its own, mounted where only this run sees it.
TEST_F(ReplayTool, AFullDiskLeavesNoCutFileAndKeepsTheEarlierOne) {
    const fs::path keys = Write("keys", kDuelScript);
    fs::create_directory(dir / "small");
    const fs::path small = dir / "small";
    // The script takes the mount folder as $1, the tool as $2, the key script as $3 and the
    // scratch folder as $4. Results are copied to $4 because the mount belongs to the script's own
    // namespace and cannot be looked into from the test afterwards.
    const fs::path script = Write("on-a-small-disk.sh",
                                  "mount -t tmpfs -o size=12k tmpfs \"$1\" || exit 99\n"
                                  "printf 'earlier state' >\"$1/state.json\"\n"
                                  "\"$2\" \"$3\" --until-poll 5001 --state \"$1/state.json\" --screen \"$1/screen.png\""
                                  " --sound \"$1/sound.txt\" 2>\"$4/stderr\"\n"
                                  "echo $? >\"$4/status\"\n"
                                  "ls -A \"$1\" >\"$4/listing\"\n"
                                  "cat \"$1/state.json\" >\"$4/after\"\n");
    // Root can make a mount namespace directly. Another user needs a user namespace too, in which
    // -r maps them to root, before mounting is allowed.
    const std::string unshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
    const std::string cmd = unshare + " sh " + script.string() + " " + small.string() + " " + SPACEDUEL_REPLAY_PATH +
                            " " + keys.string() + " " + dir.string() + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // This is the script's status, not the tool's, which the script saves in `status`. A refused
    // unshare or the 99 of a failed mount therefore skips the test and does not fail it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(Read(dir / "status"), "1\n");
    const std::string err = Read(dir / "stderr");
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(Read(dir / "listing"), "state.json\n");  // no empty PNG, no cut tone log, no temporary
    EXPECT_EQ(Read(dir / "after"), "earlier state");
}

TEST_F(ReplayTool, OutputsMayNotShareAFileNorOverwriteTheScript) {
    const fs::path keys = Write("keys", "0 Esc\n");
    fs::create_hard_link(keys, dir / "keys-again");
    fs::create_symlink(keys, dir / "keys-link");
    const std::string d = dir.string() + "/";
    const char* const cases[] = {
        "--state @keys",
        "--sound @./keys",
        "--screen @keys-again",
        "--state @keys-link",
        "--state @f --screen @f --sound @f",
        "--state @f --sound @sub/../f",
        "--screen @./f --sound @f",
        "--state @keys-link --screen @keys-again",
    };
    const std::vector<std::string> inputs = Files();
    for (std::string args : cases) {
        for (size_t at; (at = args.find('@')) != std::string::npos;) args.replace(at, 1, d);
        EXPECT_EQ(Run(keys.string() + " " + args), 2) << args;
        const std::string err = Read(dir / "stderr");
        EXPECT_TRUE(err.find("name the same file") != std::string::npos ||
                    err.find("names the key script") != std::string::npos)
            << args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(Files(), inputs) << args;
        EXPECT_EQ(Read(keys), "0 Esc\n");
    }
    // The same file named relatively, in spellings of which nothing exists yet.
    const std::string relative[] = {"--state out --screen ./out", "--state out --sound sub/../out",
                                    "--screen ./out --sound out", "--state out --sound " + d + "out"};
    for (const std::string& args : relative) {
        EXPECT_EQ(Run(keys.string() + " " + args, "cd " + dir.string() + " &&"), 2) << args;
        EXPECT_NE(Read(dir / "stderr").find("name the same file"), std::string::npos) << args;
        EXPECT_EQ(Files(), inputs) << args;
    }
    // Standard input is no file of the command line: an output called "-" is.
    EXPECT_EQ(Run("- --state " + d + "- <" + keys.string()), 0) << Read(dir / "stderr");
    EXPECT_TRUE(fs::exists(dir / "-"));
}

// Ten million keys, read as the run goes: the old way held them all, some
// 260 MB, and died of it under a 200 MB limit.
TEST_F(ReplayTool, ALongScriptPlaysInSmallMemory) {
    if (!kMemoryFiguresHold) GTEST_SKIP() << "memory is not measured under AddressSanitizer";
    // Prints "1 200", "2 200" and so on, one key for each poll up to 10,000,000.
    const std::string keys = "awk 'BEGIN { for (i = 1; i <= 10000000; i++) print i, 200 }'";
    // ulimit -v counts in kilobytes and also binds the programs the shell starts afterwards. Run
    // puts the tool's command behind these words, so `time` measures the tool alone, not awk, and
    // %M writes its peak resident memory in kilobytes to `peak`.
    const std::string limit = "ulimit -v 200000; " + keys + " | /usr/bin/time -f %M -o " + (dir / "peak").string();
    ASSERT_EQ(Run("- --state " + (dir / "state.json").string() + " --sound " + (dir / "sound.txt").string(), limit), 0)
        << Read(dir / "stderr");
    const auto state = nlohmann::json::parse(Read(dir / "state.json"));
    EXPECT_EQ(state["phase"], "selection");  // 200 is no key of the selection screen
    EXPECT_EQ(state["lastKey"], 200);
    const long peakKb = std::stol(Read(dir / "peak"));
    // 16 MB is less than two bytes for each of the ten million keys, so a run that kept them all
    // could not pass.
    EXPECT_LT(peakKb, 16 * 1024);
}

// A busy duel of a million codes played to the last, a shot of each player
// every tick: whatever is asked for, nothing kept grows with the run (the
// tones were once kept whole when not written, 86 MB of them).
TEST_F(ReplayTool, ABusyDuelPlaysInSmallMemoryWhateverItWrites) {
    if (!kMemoryFiguresHold) GTEST_SKIP() << "memory is not measured under AddressSanitizer";
    const fs::path keys = dir / "busy.keys";
    const std::string make = "{ printf '0 Enter Space\\n0 Up w\\n0 Esc\\n'; awk 'BEGIN { for (i = 1; i <= 340000; i++) "
                             "print i * 3000, \"PgUp e\" }'; } >" + keys.string();
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string limit = "ulimit -v 200000; /usr/bin/time -f %M -o " + (dir / "peak").string();
    const std::string state = " --state " + (dir / "state.json").string();
    const std::string outputs[] = {"", " --screen " + (dir / "screen.png").string(),
                                   " --sound " + (dir / "sound.txt").string()};
    for (const std::string& output : outputs) {
        ASSERT_EQ(Run(keys.string() + output + state, limit), 0) << output << ": " << Read(dir / "stderr");
        const auto json = nlohmann::json::parse(Read(dir / "state.json"));
        EXPECT_EQ(json["polls"], 340000LL * 3000 + 2) << output;  // every line was played
        EXPECT_EQ(json["phase"], "battle") << output;
        EXPECT_LT(std::stol(Read(dir / "peak")), 16 * 1024) << output;
    }
    ASSERT_EQ(Run(keys.string(), limit), 0) << Read(dir / "stderr");  // nothing written at all
    EXPECT_LT(std::stol(Read(dir / "peak")), 16 * 1024);
}

TEST_F(ReplayTool, RunningOutOfMemoryIsOneLineAndNoOutput) {
    if (!kMemoryFiguresHold) GTEST_SKIP() << "memory is not limited under AddressSanitizer";
    // A poll of two hundred million digits, met in the duel, under a limit
    // of 200 MB.
    const std::string huge =
        "ulimit -v 200000; (printf '0 Enter Space\\n0 Up w\\n0 Esc\\n'; head -c 200000000 /dev/zero | tr '\\0' 7) |";
    // head supplies zero bytes and tr turns each into the digit 7, so the poll is one unbroken
    // word, about as long as the whole memory limit.
    EXPECT_EQ(Run("- " + Outputs(), huge), 1);
    EXPECT_EQ(Read(dir / "stderr"), "spaceduel-replay: out of memory; no output written\n");
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(ReplayTool, HelpAndVersion) {
    ASSERT_EQ(Run("--help"), 0);
    const std::string help = Read(dir / "stdout");
    for (const char* says : {"KEYS", "--until-poll N", "--state FILE", "--screen FILE", "--sound FILE", "--help",
                             "--version", "POLL KEY [KEY ...]", "Ctrl-Q", "Exit status", "0  the run stopped",
                             "1  an output cannot be written", "2  a bad command line or a bad key script"})
        EXPECT_NE(help.find(says), std::string::npos) << says;
    EXPECT_EQ(Read(dir / "stderr"), "");

    // The version is the project's own.
    std::ifstream project(fs::path(__FILE__).parent_path().parent_path() / "CMakeLists.txt");
    std::string version;
    for (std::string line; std::getline(project, line);) {
        const std::string tag = "project(spaceduel VERSION ";
        // rfind from position 0 matches only at the start of the line. The version runs from the
        // tag to the next space: "project(spaceduel VERSION 1.2.3 LANGUAGES CXX)" would give
        // 1.2.3.
        if (line.rfind(tag, 0) == 0) version = line.substr(tag.size(), line.find(' ', tag.size()) - tag.size());
    }
    ASSERT_FALSE(version.empty());
    ASSERT_EQ(Run("--version"), 0);
    EXPECT_EQ(Read(dir / "stdout"), "spaceduel-replay " + version + "\n");
}

TEST_F(ReplayTool, WritesStateScreenAndSoundOfTheContract) {
    const fs::path script = Write("empty", "# nothing pressed\n");
    ASSERT_EQ(Run(script.string() + " " + Outputs()), 0) << Read(dir / "stderr");

    // ordered_json keeps the keys as the file has them; plain json would sort them, and the order
    // is part of what is checked.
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
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The type is thus at 12, the width at 16 and the height at 20.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG numbers have the high byte first: 00 00 02 80 is 2 * 256 + 128 = 640. The casts keep a
    // char above 127 from turning negative and spoiling the higher bytes.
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
    // An output whose option is not given is not written under a default name.
    EXPECT_FALSE(fs::exists(dir / "screen.png"));
}

}  // namespace
}  // namespace spaceduel
