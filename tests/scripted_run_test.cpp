// Whole runs through spaceduel-replay, from the first hangar key on. Every
// expected number is worked out from the rules in the comments beside it;
// random draws are followed with the generator's own formula.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "core/random.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen.h"
#include "replay_fixture.h"
#include "tools/run_outputs.h"
#include "tools/scripted_run.h"

namespace spaceduel {
namespace {

// The run's random generator, followed step by step beside the game: a
// generator of its own from the same seed 0, drawing as the game draws.
struct Draws : RandomGenerator {
    int operator()(int n) { return Next(n); }
    // A tick with no regenerating ship draws only for its star: Random(10),
    // and on 0 the star's x, y and colour.
    void StarTicks(int ticks) {
        for (int i = 0; i < ticks; ++i)
            if ((*this)(10) == 0) {
                (*this)(600);
                (*this)(400);
                (*this)(2);
            }
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class WholeRun : public ReplayTool {};

// Both confirm a Star Fighter, both walk to "Done" (Up from line 1 wraps to
// 18), Esc, then player 1 fires the right laser at poll 5000 and quits at
// 90000.
const char* const kContractExample =
    "0 Enter Space\n"
    "0 Up w\n"
    "0 Esc\n"
    "5000 PgUp\n"
    "90000 Ctrl-Q\n";

TEST_F(WholeRun, ContractExampleStopsRightAfterTheShot) {
    const auto state = Play(kContractExample, 5001);
    EXPECT_EQ(state["phase"], "battle");
    EXPECT_EQ(state["round"], 1);
    EXPECT_EQ(state["polls"], 5001);
    EXPECT_EQ(state["lastKey"], kScanPgUp);  // the 0 of PgUp at poll 5000, its scan code at 5001
    EXPECT_EQ(state["quitFlag"], false);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(state["purses"][p]["money"], 250);  // 750 less a Star Fighter's 500
        EXPECT_EQ(state["purses"][p]["keptClass"], 1);
    }
    // One tick (poll 3000) drew for its star, then the shot drew its sound
    // and ten sample distances.
    Draws draws;
    draws.StarTicks(1);
    const int sound = draws(3);
    for (int i = 0; i < 10; ++i) draws(100);
    EXPECT_EQ(state["randomSeed"], draws.seed);
    EXPECT_EQ(draws.seed, 256513635u);  // the figure the replay contract gives

    const auto& shooter = state["ships"][0];
    EXPECT_EQ(shooter["energy"], 90);  // full at the tick, 10 for the shot
    EXPECT_EQ(state["ships"][1]["hull"], 100);  // 200 px away: out of reach

    // The shot sound alone: 11, 51 or 6 pips, each a tone and a tone-off.
    const int pips[] = {11, 51, 6};
    const auto log = Lines(Read(dir / "sound.txt"));
    EXPECT_EQ(log.size(), 2u * pips[sound]);
    const char* const first[] = {"0\t5500", "0\t5000", "0\t1500"};
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), first[sound]);
}

TEST_F(WholeRun, CtrlQEndsTheRunWithoutASettlement) {
    const auto state = Play(kContractExample);
    EXPECT_EQ(state["phase"], "exit");
    EXPECT_EQ(state["round"], 1);
    EXPECT_EQ(state["polls"], 90000);
    EXPECT_EQ(state["quitFlag"], true);
    EXPECT_EQ(state["lastKey"], kEsc);  // set by the match loop so no Esc is awaited
    // Both survive a quit with their classes; nobody is paid.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(state["purses"][p]["money"], 250);
        EXPECT_EQ(state["purses"][p]["keptClass"], 1);
    }
    // 30 ticks of stars and the one shot; no settlement draw.
    Draws draws;
    draws.StarTicks(1);
    draws(3);
    for (int i = 0; i < 10; ++i) draws(100);
    draws.StarTicks(29);
    EXPECT_EQ(state["randomSeed"], draws.seed);
}

// Round 1: both take a Space Voyager (450, leaving 300). Player 1 buys a
// right launcher (300 in hand, 300 back for the laser), flies below player 2
// and sinks it with five missiles; just before the last hit it puts on a
// disguise. Player 2 never moves.
const char* const kMissileDuel =
    "# selection: Right / d show class 2, Enter / Space confirm it\n"
    "0 Right Enter d Space\n"
    "# shop: player 2 wraps to Done; player 1 walks to line 14, buys, walks on to 18\n"
    "0 w\n"
    "0 Down Down Down Down Down Down Down Down Down Down Down Down Down Left\n"
    "0 Down Down Down Down\n"
    "0 Esc\n"
    "# six turns left (90 -> 180) and full thrust (2): 16 codes at polls 1-16\n"
    "1 Left Left Left Left Left Left Up Up\n"
    "# after tick 200 (poll 600000): stop, turn back to 90, first missile\n"
    "600001 Down Down Right Right Right Right Right Right PgUp\n"
    "696001 PgUp\n"
    "792001 PgUp\n"
    "900001 PgUp\n"
    "1050001 PgUp\n"
    "# Change Shape after tick 380, two ticks before the last hit\n"
    "1140001 End\n"
    "# any key after the last hit ends the duel\n"
    "1146001 x\n";

// Round 2: player 2 buys a Spider (a on class 1 shows 4) and a new first
// colour; player 1 keeps its ship and buys a hull upgrade; Ctrl-Q at the
// first poll of the duel.
const char* const kSecondRound =
    "1146001 Esc\n"
    "1146001 a Space\n"
    "1146001 a w\n"
    "1146001 Down Down Down Left Up Up Up Up\n"
    "1146001 Esc\n"
    "1146002 Ctrl-Q\n";

// Player 1 flies left at speed 2 from x 500: cos 180 is exactly -1, so after
// 200 ticks it stands at exactly (100, 300), straight below player 2 at
// (100, 100). A missile starts 20 px ahead, at (100, 280); with no gap in x
// it climbs 5 px a step and is within 20 px of (100, 100) at y 120, on its
// 32nd step. Launches and hits, by tick (energy 100, recharge 1 a tick):
//   launch 1 after tick 200 (energy 100 -> 50), hit at tick 232 (82)
//   launch 2 after 232 (-> 32),  hit at 264 (64)
//   launch 3 after 264 (-> 14),  hit at 296 (46); 50 again at tick 300
//   launch 4 after 300 (-> 0),   hit at 332 (32); 50 again at tick 350
//   launch 5 after 350 (-> 0),   energy 30 at tick 380; Change Shape (-> 10)
//   hit 5 at tick 382 (12). 5 x 30 takes player 2's 150 hull to 0.
constexpr int kLastHitTick = 382;

struct MissileDuelDraws : Draws {
    int disguise = 0;
    int winnings = 0;
    MissileDuelDraws() {
        StarTicks(380);
        disguise = (*this)(3);  // Change Shape's pick
        StarTicks(kLastHitTick - 380);
        winnings = 250 + (*this)(101);  // only player 1 survives
    }
    int DisguisedClass() const { return disguise == 0 ? 1 : disguise == 1 ? 3 : 4; }
};

TEST_F(WholeRun, MissileDuelSinksPlayerTwo) {
    const auto state = Play(kMissileDuel);
    const MissileDuelDraws draws;
    EXPECT_EQ(state["phase"], "between-rounds");
    EXPECT_EQ(state["round"], 1);
    EXPECT_EQ(state["polls"], 1146001);
    EXPECT_EQ(state["randomSeed"], draws.seed);

    const auto& one = state["ships"][0];
    const auto& two = state["ships"][1];
    EXPECT_EQ(two["hull"], 0);
    EXPECT_EQ(state["purses"][1]["keptClass"], 0);  // lost: must buy again
    EXPECT_EQ(state["purses"][1]["money"], 300);    // no settlement for a lost ship
    EXPECT_EQ(state["purses"][0]["keptClass"], 2);
    // 300 after the shop, plus the winnings; an unhurt ship costs no repair.
    EXPECT_EQ(state["purses"][0]["money"], 300 + draws.winnings);

    EXPECT_EQ(one["rightWeapon"], 2);
    EXPECT_EQ(one["x"], 100);
    EXPECT_EQ(one["y"], 300);
    EXPECT_EQ(one["exactX"], 100.0);
    EXPECT_EQ(one["exactY"], 300.0);
    EXPECT_EQ(one["heading"], 90);
    EXPECT_EQ(one["speed"], 0);
    EXPECT_EQ(one["energy"], 12);
    EXPECT_EQ(one["hull"], 150);
    EXPECT_EQ(one["missileLife"], -1);  // spent on its hit
    EXPECT_EQ(one["missileX"], 100);
    EXPECT_EQ(one["missileY"], 120);
    // Still disguised: the class it shows, grey all over, 100 ticks less the
    // two after it began; its own colours saved.
    EXPECT_EQ(one["shipClass"], draws.DisguisedClass());
    EXPECT_EQ(one["mode"], 10 + draws.DisguisedClass());
    EXPECT_EQ(one["modeTimer"], 98);
    EXPECT_EQ(one["firstColour"], 8);
    EXPECT_EQ(one["secondColour"], 8);
    EXPECT_EQ(one["weaponColour"], 8);
    EXPECT_EQ(one["savedFirstColour"], 4);
    EXPECT_EQ(one["savedSecondColour"], 12);
    EXPECT_EQ(one["savedWeaponColour"], 7);

    // Five launches of 91 rising steps and a tone-off, five hits of 100 Hz,
    // 200 Hz and off. Nothing else sounds.
    const auto log = Lines(Read(dir / "sound.txt"));
    EXPECT_EQ(log.size(), 5u * 92 + 5u * 3);
    // The first launch sweeps 300 to 3000 Hz a millisecond a step; the first
    // hit follows in the next tick with no time passed between.
    ASSERT_GE(log.size(), 97u);
    EXPECT_EQ(log[0], "0\t300");
    EXPECT_EQ(log[1], "1\t330");
    EXPECT_EQ(log[90], "90\t3000");
    EXPECT_EQ(log[91], "91\t0");
    EXPECT_EQ(log[92], "91\t100");
    EXPECT_EQ(log[93], "101\t200");
    EXPECT_EQ(log[94], "111\t0");
    EXPECT_EQ(log[95], "111\t300");  // the second launch
}

TEST_F(WholeRun, LostShipIsBoughtAgainWhileTheSurvivorKeepsEverything) {
    const auto state = Play(std::string(kMissileDuel) + kSecondRound);
    const MissileDuelDraws draws;  // round 2 quits before any draw
    EXPECT_EQ(state["phase"], "exit");
    EXPECT_EQ(state["round"], 2);
    EXPECT_EQ(state["polls"], 1146002);
    EXPECT_EQ(state["quitFlag"], true);
    EXPECT_EQ(state["randomSeed"], draws.seed);

    // Both purses were raised to 750 (at most 300 + 350 before): player 1
    // paid 100 for the hull, player 2 550 for the Spider.
    EXPECT_EQ(state["purses"][0]["money"], 650);
    EXPECT_EQ(state["purses"][0]["keptClass"], 2);
    EXPECT_EQ(state["purses"][1]["money"], 200);
    EXPECT_EQ(state["purses"][1]["keptClass"], 4);

    // The survivor: a Space Voyager again (the kept class undoes the shown
    // one), with its launcher, its energy, the disguise's mode, timer and grey
    // colours, and the new hull upgrade; at the battle start.
    const auto& one = state["ships"][0];
    EXPECT_EQ(one["shipClass"], 2);
    EXPECT_EQ(one["rightWeapon"], 2);
    EXPECT_EQ(one["leftWeapon"], 0);
    EXPECT_EQ(one["energy"], 12);
    EXPECT_EQ(one["mode"], 10 + draws.DisguisedClass());
    EXPECT_EQ(one["modeTimer"], 98);
    EXPECT_EQ(one["firstColour"], 8);
    EXPECT_EQ(one["savedFirstColour"], 4);
    EXPECT_EQ(one["maxHull"], 155);
    EXPECT_EQ(one["hull"], 155);
    EXPECT_EQ(one["x"], 500);
    EXPECT_EQ(one["y"], 300);
    EXPECT_EQ(one["heading"], 90);

    // The new ship: a Spider at its base values in player 2's own colours
    // (its lost ship ended in mode 0), first colour bought one on (2 -> 3).
    const auto& two = state["ships"][1];
    EXPECT_EQ(two["shipClass"], 4);
    EXPECT_EQ(two["hull"], 150);
    EXPECT_EQ(two["maxHull"], 150);
    EXPECT_EQ(two["energy"], 125);
    EXPECT_EQ(two["maxEnergy"], 125);
    EXPECT_EQ(two["engineSpeed"], 6);
    EXPECT_EQ(two["breaksSpeed"], 1);
    EXPECT_EQ(two["weaponRange"], 150);
    EXPECT_EQ(two["rightWeapon"], 1);
    EXPECT_EQ(two["leftWeapon"], 0);
    EXPECT_EQ(two["firstColour"], 3);
    EXPECT_EQ(two["secondColour"], 10);
    EXPECT_EQ(two["savedFirstColour"], 2);
    EXPECT_EQ(two["mode"], 0);
    EXPECT_EQ(two["x"], 100);
    EXPECT_EQ(two["y"], 100);
    EXPECT_EQ(two["heading"], 270);
}


// A replay counts the polls at which nothing can happen in one step; a
// platform that makes every poll, as the window does, must see the very
// same run, stopped anywhere.
class EveryPoll : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;

protected:
    int64_t QuietPolls(int64_t) override { return 0; }
};

struct RunEnd {
    std::string state;
    std::vector<uint8_t> picture;
    std::vector<ToneEvent> tones;
    bool operator==(const RunEnd&) const = default;
};

template <typename P>
RunEnd PlayTo(const std::vector<ScriptedKey>& keys, std::optional<int64_t> untilPoll) {
    P pf(keys, untilPoll);
    PlayScriptedRun(pf);
    return {StateJson(pf), Screen().Pixels(), pf.ToneLog()};
}

TEST(QuietPolls, CountedInOneStepTheRunIsTheSameWhereverItStops) {
    // Both choose, the shop closes, the duel: keys on a tick's poll (3000,
    // 9000), on the polls round it, and one with a launch in between.
    std::vector<ScriptedKey> keys = {{0, kEnter}, {0, kSpace}, {0, kExtendedPrefix}, {0, kScanUp}, {0, 'w'}, {0, kEsc}};
    for (int64_t poll : {2999, 3000, 3001, 5999, 6000, 9000, 9001, 14000}) keys.push_back({poll, 'w'});
    keys.push_back({15000, kExtendedPrefix});
    keys.push_back({15000, kScanPgUp});
    keys.push_back({21000, 'd'});
    const std::vector<int64_t> stops = {0,    1,    998,  999,  1000, 1001, 1999, 2000, 2001, 2998, 2999,  3000,  3001,  3002, 4000,
                                        5999, 6000, 8999, 9000, 9001, 9002, 9500, 14999, 15000, 15001, 15002,
                                        20999, 21000, 21001, 30000};
    for (int64_t stop : stops)
        EXPECT_TRUE(PlayTo<HeadlessPlatform>(keys, stop) == PlayTo<EveryPoll>(keys, stop)) << "stopped at " << stop;
    // Without a limit the run stops at the poll after the last key.
    EXPECT_TRUE(PlayTo<HeadlessPlatform>(keys, std::nullopt) == PlayTo<EveryPoll>(keys, std::nullopt));
}

TEST(QuietPolls, IdleStretchesCountedTicksAtATimeLeaveTheSameRun) {
    // Long stretches where no ship would change, run many ticks at once,
    // broken by a thrust braked at once, a shot whose energy comes back over
    // some ticks, a shield whose timer runs, and keys on and round ticks.
    std::vector<ScriptedKey> keys = {{0, kEnter}, {0, kSpace}, {0, kExtendedPrefix}, {0, kScanUp}, {0, 'w'}, {0, kEsc}};
    keys.insert(keys.end(), {{30000, 'w'}, {30000, 'w'}, {90000, 'x'}, {90000, 'x'}});
    keys.insert(keys.end(), {{150001, 'e'}, {300000, 'z'}, {299999 + 30 * 3000, 'd'}, {600000, 'q'}});
    const std::vector<int64_t> stops = {2999,   3000,   29999,  30000,  30001,  89999,  90000,  150000, 150001,
                                        153000, 165001, 299999, 300000, 303000, 389999, 390000, 420000, 599999,
                                        600000, 600001, 900000};
    for (int64_t stop : stops)
        EXPECT_TRUE(PlayTo<HeadlessPlatform>(keys, stop) == PlayTo<EveryPoll>(keys, stop)) << "stopped at " << stop;
    EXPECT_TRUE(PlayTo<HeadlessPlatform>(keys, std::nullopt) == PlayTo<EveryPoll>(keys, std::nullopt));
}

}  // namespace
}  // namespace spaceduel
