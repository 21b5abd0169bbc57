// Both machines of a network duel that play ahead and correct, in one
// process on the wire in memory, each with its own game: whatever the line
// does, both end the duel as the straight run of the stream they agreed on
// ends it, and record that stream alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/battle_loop.h"
#include "core/default_keys.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "core/state_fields.h"
#include "platform/headless/headless_platform.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/memory_wire.h"
#include "platform/net/two_machines.h"
#include "platform/screen.h"
#include "random_duel.h"

namespace spaceduel {
namespace {

constexpr int64_t kForever = int64_t{1} << 40;

struct Read {
    int64_t poll;
    uint8_t code;
    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& r, std::ostream* os) { *os << r.poll << ":" << int{r.code}; }

struct Reads : KeyListener {
    void KeyRead(int64_t poll, uint8_t code) override { reads.push_back({poll, code}); }
    void PollsReached(int64_t polls) override { marks.push_back({polls, reads.size()}); }
    std::vector<Read> reads;
    struct Mark {
        int64_t polls;
        size_t readsBefore;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> marks;
};

// How a duel ended on one machine, or in the straight run.
struct End {
    std::string over;  // what stopped it before its end, if anything
    std::vector<double> fields;
    std::vector<uint8_t> picture;
    GameState game;
    int64_t polls = 0;
};

// The straight run of a stream on one PC, and the tones each key's
// effect made there.
struct Straight {
    End end;
    std::vector<ToneEvent> tones;
    std::vector<size_t> toneAtRead;  // the tone log's length as each key was read
};

struct ToneMarks : KeyListener {
    explicit ToneMarks(const HeadlessPlatform& pf) : pf(pf) {}
    void KeyRead(int64_t /*poll*/, uint8_t /*code*/) override { at.push_back(pf.ToneLog().size()); }
    const HeadlessPlatform& pf;
    std::vector<size_t> at;
};

Straight PlayStraight(const RandomDuel& duel, const std::vector<Read>& stream) {
    std::vector<ScriptedKey> keys;
    for (const Read& r : stream) keys.push_back({r.poll, r.code});
    ResetGameData();
    HeadlessPlatform pf(keys, kForever);
    ToneMarks marks(pf);
    pf.ListenToKeys(&marks);
    PlatformInstall install(pf);
    OpenScreen();
    duel.SetUpShips();
    Straight s;
    try {
        RunBattle();
    } catch (const RunStopped&) {
        s.end.over = "the stream ran out before the duel ended";
    }
    s.end.fields = GameFields();
    s.end.picture = Screen().Pixels();
    s.end.game = game;
    s.end.polls = pf.Polls();
    s.tones = pf.ToneLog();
    s.toneAtRead = marks.at;
    return s;
}

// One machine: its player's keyboard (a headless platform whose keys come
// by poll), paced by the wire, and the lockstep in front.
struct Side {
    HeadlessPlatform local{{}, kForever};
    std::unique_ptr<PacedByTheWire> paced;
    std::unique_ptr<LockstepPlatform> lockstep;
    Reads recorded;
    End end;
    NetFigures figures;
};

class RollbackDuel : public ::testing::Test {
protected:
    // Both machines play `duel` over a line with `faults`, each pressing
    // its own player's keys on its own keyboard (the guest's player 1's
    // keys, which play player 2 there).
    void Play(const RandomDuel& duel, const WireFaults& faults, int rollbackTicks = 8) {
        ResetGameData();
        wire = std::make_unique<MemoryWire>(faults);
        machines = std::make_unique<TwoMachines>(*wire, 120000);
        for (int s = 0; s < 2; ++s) {
            Side& side = sides[s];
            side = {};
            for (const RandomDuel::Press& p : duel.Presses()) {
                if (p.player != s + 1) continue;
                const KeyCodes key = DefaultKeyCodes(1, p.action);
                if (key.count == 2) {
                    side.local.PushKeys({key.code[0], key.code[1]}, p.poll);
                } else {
                    side.local.PushKeys({key.code[0]}, p.poll);
                }
            }
            side.paced = std::make_unique<PacedByTheWire>(side.local, *machines);
            LockstepOptions options;
            options.seat = s + 1;
            options.escCancels = false;
            options.rollbackTicks = rollbackTicks;
            PacedByTheWire* paced = side.paced.get();
            options.keepAlive = [paced] { paced->KeepAlive(); };
            side.lockstep =
                std::make_unique<LockstepPlatform>(*side.paced, s == 0 ? wire->Host() : wire->Guest(), options);
        }
        machines->Run({sides[0].lockstep.get(), sides[1].lockstep.get()}, [&](int me) {
            Side& side = sides[me];
            try {
                if (!side.lockstep->Connect()) {
                    side.end.over = "cancelled";
                    return;
                }
                side.lockstep->ListenToKeys(&side.recorded);
                side.lockstep->MarkPollsEvery(markEvery);
                OpenScreen();
                duel.SetUpShips();
                RunBattle();
                side.end.fields = GameFields();
                side.end.picture = Screen().Pixels();
                side.end.game = game;
                side.end.polls = side.lockstep->Polls();
                side.figures = side.lockstep->Figures();
                side.lockstep->Leave();
            } catch (const NetDuelOver& over) {
                side.end.over = over.message;
            } catch (const RunStopped&) {
                side.end.over = "the keyboard's keys ran out";
            }
        });
        for (int s = 0; s < 2; ++s)
            if (side(s).end.over.empty()) side(s).end.over = machines->Ended(s);
    }

    Side& side(int s) { return sides[s]; }

    // Both machines recorded one stream and ended the duel as its straight
    // run does, in the same poll, game and picture.
    Straight ExpectTheStraightRunOfTheAgreedStream(const RandomDuel& duel) {
        for (int s = 0; s < 2; ++s) EXPECT_EQ(side(s).end.over, "") << "machine " << s + 1;
        EXPECT_EQ(side(0).recorded.reads, side(1).recorded.reads);
        Straight straight = PlayStraight(duel, side(0).recorded.reads);
        EXPECT_EQ(straight.end.over, "");
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE("machine " + std::to_string(s + 1));
            EXPECT_EQ(side(s).end.polls, straight.end.polls);
            EXPECT_EQ(side(s).end.fields, straight.end.fields);
            EXPECT_TRUE(side(s).end.picture == straight.end.picture) << "the pictures differ";
        }
        return straight;
    }

    std::unique_ptr<MemoryWire> wire;
    std::unique_ptr<TwoMachines> machines;
    Side sides[2];
    int64_t markEvery = 0;
};

// Random duels over lines that delay, jitter (and so reorder), lose and
// double: every machine corrects, every checkpoint agrees, and the end is
// the straight run's.
TEST_F(RollbackDuel, RandomDuelsOverBadLinesEndAsTheStraightRunOfTheAgreedStream) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomDuel duel(seed, 80, 5000);
        // The duel ends with player 1's quit after everything else.
        duel.Add({duel.Presses().back().poll + 3000, 1, Action::Quit});
        const WireFaults line{.delayMs = static_cast<int>(5 + seed * 23 % 140),
                              .jitterMs = static_cast<int>(seed * 7 % 30),
                              .lossPercent = static_cast<int>(seed * 5 % 20),
                              .duplicatePercent = static_cast<int>(seed * 3 % 15),
                              .seed = seed};
        Play(duel, line);
        ExpectTheStraightRunOfTheAgreedStream(duel);
        for (int s = 0; s < 2; ++s) {
            EXPECT_GT(side(s).figures.corrections, 0) << "machine " << s + 1;
            EXPECT_GT(side(s).figures.checkpoints, 0) << "machine " << s + 1;
        }
    }
}

// The marks of how far the duel went reach the recording only from polls
// both machines agree on: each stands after every key below it and before
// every key at or past it, one at every period, alike on both machines, so
// a watcher of the growing recording never plays past a key still to come.
TEST_F(RollbackDuel, PollMarksComeOnlyFromAgreedPolls) {
    markEvery = 450;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomDuel duel(seed + 40, 80, 5000);
        duel.Add({duel.Presses().back().poll + 3000, 1, Action::Quit});
        Play(duel, {.delayMs = 60 + static_cast<int>(seed) * 30, .jitterMs = 20, .lossPercent = 5, .seed = seed});
        ExpectTheStraightRunOfTheAgreedStream(duel);
        EXPECT_GT(side(0).figures.corrections + side(1).figures.corrections, 0);
        EXPECT_EQ(side(0).recorded.marks, side(1).recorded.marks);
        const Reads& r = side(0).recorded;
        ASSERT_EQ(static_cast<int64_t>(r.marks.size()), side(0).end.polls / markEvery);
        for (size_t i = 0; i < r.marks.size(); ++i) {
            const Reads::Mark& m = r.marks[i];
            EXPECT_EQ(m.polls, static_cast<int64_t>(i + 1) * markEvery);
            if (m.readsBefore > 0) {
                EXPECT_LT(r.reads[m.readsBefore - 1].poll, m.polls) << "mark " << m.polls;
            }
            if (m.readsBefore < r.reads.size()) {
                EXPECT_GE(r.reads[m.readsBefore].poll, m.polls) << "mark " << m.polls;
            }
        }
    }
}

// The other player's key arrives a round trip late and changes what the
// duel played meanwhile; the correction crosses ticks, and the duel ends as
// the straight run of the agreed stream ends it. Player 2 stands 60 px
// above player 1, each facing the other.
TEST_F(RollbackDuel, ALateKeyThatChangesTheDuelIsPutRight) {
    using P = RandomDuel::Press;
    struct Case {
        const char* what;
        std::vector<P> presses;
        std::function<void(const End&)> expect;
    };
    std::vector<P> volley;
    for (int i = 0; i < 9; ++i) volley.push_back({20000 + i * 1500, 2, Action::RightWeapon});
    volley.push_back({40000, 2, Action::TurnLeft});
    for (int i = 0; i < 4; ++i) volley.push_back({40500 + i * 500, 1, Action::TurnRight});
    const Case cases[] = {
        {"a hit",
         {{30000, 2, Action::RightWeapon}, {80000, 1, Action::Quit}},
         [](const End& e) { EXPECT_LT(e.game.Players[1].hull, e.game.Players[1].maxHull); }},
        {"a ship's destruction", volley,
         [](const End& e) {
             EXPECT_LE(e.game.Players[1].hull, 0);
             EXPECT_EQ(e.game.Purses[1].keptClass, ClassNone);
             EXPECT_FALSE(e.game.quitFlag);
         }},
        {"a special's mode change",
         {{20000, 2, Action::Special2}, {23000, 1, Action::RightWeapon}, {26000, 1, Action::Quit}},
         [](const End& e) {
             EXPECT_EQ(e.game.Players[2].mode, ModeShielded);
             EXPECT_EQ(e.game.Players[2].hull, e.game.Players[2].maxHull);
         }},
        {"a Ctrl-Q",
         {{30000, 2, Action::Quit}, {31000, 1, Action::TurnLeft}, {33000, 1, Action::RightWeapon}},
         [](const End& e) {
             EXPECT_TRUE(e.game.quitFlag);
             EXPECT_EQ(e.polls, 30000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RandomDuel duel(c.presses, {0, 1, 1}, {0, WeaponLaser, WeaponLaser});
        duel.places[1] = RandomDuel::Place{91, 160, 90};
        Play(duel, {.delayMs = 100, .jitterMs = 5, .seed = 3});
        const Straight straight = ExpectTheStraightRunOfTheAgreedStream(duel);
        c.expect(side(0).end);
        const NetFigures& host = side(0).figures;
        ASSERT_GT(host.corrections, 0);
        EXPECT_GT(host.correctedPolls / host.corrections, kPollsPerTick);
    }
}

// A laser of the other player's that a correction puts in the past is
// still heard there, tone for tone as on one PC, when it arrives.
TEST_F(RollbackDuel, TheOtherPlayersLaserIsHeardWhenItArrives) {
    RandomDuel duel({{30000, 2, Action::RightWeapon}, {80000, 1, Action::Quit}}, {0, 1, 1},
                    {0, WeaponLaser, WeaponLaser});
    duel.places[1] = RandomDuel::Place{91, 160, 90};
    Play(duel, {.delayMs = 100, .seed = 4});
    const Straight straight = ExpectTheStraightRunOfTheAgreedStream(duel);
    ASSERT_EQ(straight.toneAtRead.size(), 2u);
    std::vector<int> laser;
    for (size_t i = straight.toneAtRead[0]; i < straight.toneAtRead[1]; ++i) laser.push_back(straight.tones[i].hz);
    ASSERT_GT(laser.size(), 4u);
    std::vector<int> heard;
    for (const ToneEvent& e : side(0).local.ToneLog()) heard.push_back(e.hz);
    EXPECT_EQ(heard, laser);
    EXPECT_GT(side(0).figures.corrections, 0);
}

// A window of two ticks on a line whose delay is longer: each machine's own
// keys take the part of the delay the window cannot take up, as in
// lockstep, and the other's keys are still put right; the end is the
// straight run's.
TEST_F(RollbackDuel, PastTheWindowTheOwnKeysTakeTheRestOfTheDelay) {
    RandomDuel duel(21, 40, 8000);
    duel.Add({duel.Presses().back().poll + 3000, 1, Action::Quit});
    Play(duel, {.delayMs = 100, .seed = 5}, 2);
    ExpectTheStraightRunOfTheAgreedStream(duel);
    const double windowMs = 2.0 * kPollsPerTick * 1000 / kDuelPollsPerSecond;
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE("machine " + std::to_string(s + 1));
        std::vector<double> own = side(s).lockstep->OwnKeyDelaysMs();
        ASSERT_FALSE(own.empty());
        std::sort(own.begin(), own.end());
        const double delayMs = static_cast<double>(side(s).figures.inputDelay) * 1000 / kDuelPollsPerSecond;
        EXPECT_NEAR(own[own.size() / 2], delayMs - windowMs, 3.0);
        EXPECT_GT(side(s).figures.corrections, 0);
    }
}

}  // namespace
}  // namespace spaceduel
