#include "battle/duel_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <type_traits>
#include <vector>

#include "battle/duel_snapshot.h"
#include "core/game_state.h"
#include "core/state_fields.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen.h"
#include "random_duel.h"

namespace spaceduel {
namespace {

// Tones as heard from a moment on: their pitches and their times from it.
std::vector<ToneEvent> TonesFrom(const std::vector<ToneEvent>& log, size_t first, size_t end, int64_t fromMs) {
    std::vector<ToneEvent> out;
    for (size_t i = first; i < end; ++i) out.push_back({log[i].ms - fromMs, log[i].hz});
    return out;
}

// A stretch of the straight run: where it starts, saved, and what the run
// had at its end.
struct Stretch {
    DuelSnapshots start{1};
    int64_t startPolls = 0;
    size_t keysRead = 0;
    size_t firstTone = 0;
    int64_t startMs = 0;
    int64_t startStep = 0;
    int64_t endStep = 0;
    bool reached = false;
    int64_t endPolls = 0;
    std::vector<double> endFields;
    std::vector<uint8_t> endPicture;
    std::vector<ToneEvent> tones;
};

// Random stretches of random duels played again from the state saved at
// their start, on a platform that knows nothing of what came before but
// the poll count and the keys still to come: each ends at the very poll of
// the straight run with the same game, the same picture and the same tones.
TEST(DuelStep, AStretchPlayedFromItsSavedStateIsTheStraightRunPixelAndToneForTone) {
    int stretches = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RandomDuel duel(seed);
        std::vector<ScriptedKey> script;
        for (const auto& [poll, code] : duel.Codes()) script.push_back({poll, code});
        const int64_t lastPoll = script.back().poll + 20000;

        // The straight run, to know its length in steps.
        const auto straightRun = [&](const std::function<void(int64_t, HeadlessPlatform&)>& atStep) {
            ResetGameData();
            Screen() = IndexedFrame{};
            HeadlessPlatform straight(script, lastPoll);
            PlatformInstall install(straight);
            OpenScreen();
            duel.SetUpShips();
            StartDuel();
            int64_t step = 0;
            try {
                for (;; ++step) {
                    atStep(step, straight);
                    if (DuelStep(straight)) break;
                }
            } catch (const RunStopped&) {
            }
            return step;
        };
        const int64_t steps = straightRun([](int64_t, HeadlessPlatform&) {});
        ASSERT_GT(steps, 100);

        std::mt19937_64 dice(seed);
        std::vector<Stretch> plan(8);
        for (Stretch& s : plan) {
            s.startStep = static_cast<int64_t>(dice() % static_cast<uint64_t>(steps - 1));
            s.endStep = std::min(steps, s.startStep + 1 + static_cast<int64_t>(dice() % 200));
        }
        straightRun([&](int64_t step, HeadlessPlatform& straight) {
            for (Stretch& s : plan) {
                if (s.startStep == step) {
                    s.start.Save({straight.Polls(), straight.Backdrop()});
                    s.startPolls = straight.Polls();
                    s.keysRead = script.size() - straight.KeysLeft();
                    s.firstTone = straight.ToneLog().size();
                    s.startMs = straight.NowMs();
                }
                if (s.endStep == step) {
                    s.reached = true;
                    s.endPolls = straight.Polls();
                    s.endFields = GameFields();
                    s.endPicture = Screen().Pixels();
                    s.tones = TonesFrom(straight.ToneLog(), s.firstTone, straight.ToneLog().size(), s.startMs);
                }
            }
        });

        for (Stretch& s : plan) {
            if (!s.reached) continue;
            ++stretches;
            // The keys not yet read, none before the next poll.
            std::vector<ScriptedKey> rest(script.begin() + static_cast<std::ptrdiff_t>(s.keysRead), script.end());
            for (ScriptedKey& k : rest) k.poll = std::max(k.poll, s.startPolls + 1);
            HeadlessPlatform again(rest, lastPoll);
            PlatformInstall install(again);
            again.OpenScreen();
            ASSERT_EQ(again.SkipQuietPolls(s.startPolls), s.startPolls);
            ASSERT_NE(s.start.BackTo(s.startPolls + 1), nullptr);
            while (again.Polls() < s.endPolls && !DuelStep(again)) {
            }
            EXPECT_EQ(again.Polls(), s.endPolls);
            EXPECT_EQ(GameFields(), s.endFields);
            EXPECT_TRUE(Screen().Pixels() == s.endPicture) << "the pictures differ";
            EXPECT_EQ(TonesFrom(again.ToneLog(), 0, again.ToneLog().size(), 0), s.tones);
        }
    }
    EXPECT_GT(stretches, 50);
}

// The ring keeps the latest states; going back forgets those after.
TEST(DuelSnapshots, BackToTheLatestStateBeforeAPollForgettingTheLater) {
    ResetGameData();
    DuelSnapshots states(3);
    EXPECT_EQ(states.BackTo(100), nullptr);
    for (int64_t polls : {0, 3000, 6000, 9000}) {
        game.scratchCounter = static_cast<int16>(polls / 1000);
        states.Save({polls, 0});
    }
    EXPECT_EQ(states.Size(), 3u);  // the state at poll 0 made room
    const DuelMark* back = states.BackTo(6000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->polls, 3000);
    EXPECT_EQ(game.scratchCounter, 3);
    EXPECT_EQ(states.LatestPolls(), 3000);
    EXPECT_EQ(states.Size(), 1u);
    states.Save({4000, 0});
    EXPECT_EQ(states.BackTo(1)->polls, 3000);  // none so early: the oldest
}

}  // namespace
}  // namespace spaceduel
