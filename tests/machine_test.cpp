// The machine on a fake port with a clock of its own: what the players do
// must come out of the one key stream at the right time, and the machine's
// sleeps must be few and long.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "platform/machine/growing_recording.h"
#include "platform/machine/machine.h"
#include "platform/screen.h"
#include "text/text_mask.h"
#include "watched_key_list.h"

namespace spaceduel {
namespace {

constexpr Nanos kMs = kNanosPerMs;
constexpr int kUsageEsc = 41, kUsageTab = 43, kUsageF8 = 65;
constexpr int kUsageA = usage::kA;
constexpr int kUsageQ = 20, kUsageW = 26;

// The game on one of its screens for a while, and back where it was after.
class InPhase {
public:
    explicit InPhase(Phase phase) : was_(game.runStatus.phase) { game.runStatus.phase = phase; }
    ~InPhase() { game.runStatus.phase = was_; }

private:
    Phase was_;
};

struct RunOverThrown {};

// Events arrive at their times; the clock moves only when the machine
// sleeps, Await ending at the next event or, in whole milliseconds rounded
// down, at its time.
class FakePort : public Port {
public:
    Nanos now = 10 * kNanosPerSecond;
    int awaits = 0, sleeps = 0;
    Nanos shortestSleepMade = kNever;
    struct Said {
        Nanos at;
        SpeakerChange::What what;
        int hz;
    };
    std::vector<Said> spoken;
    std::vector<OverlayState> overlays;
    int shows = 0;
    std::vector<uint8_t> shownPixels;  // the last frame shown
    int shownBackdrop = 0;
    int runsOver = 0;  // the run was ended outside the game
    std::function<void()> whileAwaiting;  // what else happens meanwhile (a recording's next piece)

    void At(Nanos at, PortEvent e) {
        due_.push_back({at, std::move(e)});
        std::stable_sort(due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    void KeyAt(Nanos at, int usage, char32_t label = 0) {
        PortEvent down;
        down.usage = usage;
        down.label = label;
        At(at, down);
        PortEvent up = down;
        up.kind = PortEvent::KeyUp;
        At(at + 20 * kMs, up);
    }
    void CtrlQAt(Nanos at) {
        PortEvent down;
        down.usage = kUsageQ;
        down.label = U'q';
        down.mods.ctrl = true;
        At(at, down);
    }
    void KindAt(Nanos at, PortEvent::Kind kind) {
        PortEvent e;
        e.kind = kind;
        At(at, e);
    }

    int gathers = 0;  // looks at the port's events

    Nanos Now() override { return now; }
    void Gather() override { ++gathers; }
    void Sleep(Nanos span) override {
        if (span <= 0) return;
        ++sleeps;
        shortestSleepMade = std::min(shortestSleepMade, span);
        now += span;
    }
    void Await(Nanos until) override {
        ++awaits;
        if (whileAwaiting) whileAwaiting();
        if (!queue_.empty()) return;
        const Nanos end = now + std::max<Nanos>(until - now, 0) / kMs * kMs;
        if (!due_.empty() && due_.front().first <= end) {
            now = std::max(now, due_.front().first);
        } else {
            now = end;
        }
    }
    Nanos ShortestSleep() const override { return 2 * kMs; }
    bool NextEvent(PortEvent& e) override {
        while (!due_.empty() && due_.front().first <= now) {
            queue_.push_back(std::move(due_.front().second));
            due_.erase(due_.begin());
        }
        if (queue_.empty()) return false;
        e = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    KeyModifiers HeldModifiers() override { return {}; }
    bool Open(std::string&) override { return true; }
    void Close() override {}
    void Show(const uint8_t* pixels, const RowVersions&, int backdrop) override {
        ++shows;
        shownPixels.assign(pixels, pixels + kScreenWidth * kScreenHeight);
        shownBackdrop = backdrop;
    }
    Nanos FramePeriod() const override { return 16 * kMs; }
    void SetOverlay(const OverlayState& state) override { overlays.push_back(state); }
    void Speak(Nanos at, SpeakerChange::What what, int hz) override { spoken.push_back({at, what, hz}); }
    void RunOver() override {
        ++runsOver;
        throw RunOverThrown{};
    }

private:
    std::vector<std::pair<Nanos, PortEvent>> due_;
    std::deque<PortEvent> queue_;
};

class MachineTest : public ::testing::Test {
protected:
    MachineTest() {
        auto fake = std::make_unique<FakePort>();
        port_ = fake.get();
        start_ = port_->now;
        MachineOptions options;
        machine_ = std::make_unique<Machine>(std::move(fake), std::move(options));
        install_ = std::make_unique<PlatformInstall>(*machine_);
        machine_->OpenScreen();
    }

    Nanos Elapsed() const { return port_->now - start_; }
    // Polls the duel's way until one finds a key; how many it took.
    int64_t PollUntilKey(int64_t most) {
        for (int64_t n = 1; n <= most; ++n) {
            if (machine_->KeyWaiting()) return n;
        }
        return -1;
    }
    static uint8_t PadCode(PadButton button) {
        Controls controls;
        return controls.PadDown(0, button, 0).code[0];
    }

    FakePort* port_;
    Nanos start_;
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<PlatformInstall> install_;
};

TEST_F(MachineTest, TheTypeAheadKeepsFifteenKeysInTheirOrder) {
    for (int i = 0; i < 20; ++i) port_->KeyAt(start_, kUsageA + i, U'a' + i);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(machine_->WaitKey(), 'a' + i) << i;
    EXPECT_EQ(PollUntilKey(2000), -1);
}

TEST_F(MachineTest, ABlockingReadSleepsUntilAPadPressAndWakesAtIt) {
    PortEvent plugged;
    plugged.kind = PortEvent::PadPlugged;
    plugged.pad = 7;
    plugged.identity = "pad/1";
    port_->At(start_, plugged);
    PortEvent press;
    press.kind = PortEvent::PadDown;
    press.pad = 7;
    press.button = PadButton::A;
    port_->At(start_ + 2500 * kMs + 300'000, press);

    EXPECT_EQ(machine_->WaitKey(), PadCode(PadButton::A));
    EXPECT_EQ(Elapsed(), 2500 * kMs + 300'000);  // at the press, not at the next look
    EXPECT_LE(port_->awaits, 5);                 // a second a sleep, not a spin
}

TEST_F(MachineTest, TheDuelsPollsKeepThirtyTicksASecondInLongSleeps) {
    for (int64_t i = 0; i < kDuelPollsPerSecond; ++i) ASSERT_FALSE(machine_->KeyWaiting());
    EXPECT_NEAR(static_cast<double>(Elapsed()), 1e9, 3e6);
    EXPECT_GE(port_->shortestSleepMade, port_->ShortestSleep());
    EXPECT_LE(port_->sleeps, 1000 / 2 + 1);
}

TEST_F(MachineTest, AQuietStretchSleepsThroughAndAKeyCutsItShort) {
    // No key: the whole second passes in a few sleeps.
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond), kDuelPollsPerSecond);
    EXPECT_NEAR(static_cast<double>(Elapsed()), 1e9, 1e6);
    EXPECT_LE(port_->awaits + port_->sleeps, 4);

    // A key 40 ms into the next: the stretch ends there, at the polls of
    // 40 ms, and the key is read next.
    const Nanos from = port_->now;
    port_->KeyAt(from + 40 * kMs, kUsageA, U'a');
    const int64_t quiet = machine_->SkipQuietPolls(kDuelPollsPerSecond);
    EXPECT_EQ(port_->now - from, 40 * kMs);
    EXPECT_NEAR(static_cast<double>(quiet), kDuelPollsPerSecond * 0.040, 16);
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond), 0);  // a key waits
    EXPECT_TRUE(machine_->KeyWaiting());
    EXPECT_EQ(machine_->WaitKey(), 'a');
}

TEST_F(MachineTest, AQuietStretchDoesTheTimedLooksOfWhoeverStandsInFrontWithoutLookingAtTheEvents) {
    std::vector<std::pair<Nanos, int64_t>> looks;  // when, and the polls passed by then
    int64_t endAfter = -1;                         // the look that ends the stretch
    machine_->LookWhileQuiet(4 * kMs, [&](int64_t passed) {
        looks.push_back({port_->now, passed});
        return static_cast<int64_t>(looks.size()) == endAfter;
    });

    const int gathersBefore = port_->gathers;
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond), kDuelPollsPerSecond);
    EXPECT_NEAR(static_cast<double>(Elapsed()), 1e9, 1e6);
    ASSERT_NEAR(static_cast<double>(looks.size()), 250, 2);
    for (size_t i = 0; i < looks.size(); ++i) {
        const Nanos since = looks[i].first - start_;
        EXPECT_NEAR(static_cast<double>(since), 4e6 * static_cast<double>(i + 1), 1e6) << i;
        EXPECT_NEAR(static_cast<double>(looks[i].second), static_cast<double>(since) * kDuelPollsPerSecond / 1e9, 2)
            << i;
    }
    EXPECT_LE(port_->gathers - gathersBefore, 3);

    // A key still wakes it at once; and a look may end it where it is.
    looks.clear();
    Nanos from = port_->now;
    port_->KeyAt(from + 10 * kMs + 300'000, kUsageA, U'a');
    EXPECT_NEAR(static_cast<double>(machine_->SkipQuietPolls(kDuelPollsPerSecond)), kDuelPollsPerSecond * 0.0103, 2);
    EXPECT_EQ(port_->now - from, 10 * kMs + 300'000);
    EXPECT_EQ(looks.size(), 2u);
    EXPECT_EQ(machine_->WaitKey(), 'a');

    looks.clear();
    endAfter = 3;
    from = port_->now;
    const int64_t quiet = machine_->SkipQuietPolls(kDuelPollsPerSecond);
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(port_->now, looks.back().first);
    EXPECT_EQ(quiet, looks.back().second);
    // The looks keep their period across the stretches.
    EXPECT_EQ(looks.back().first - looks.front().first, 8 * kMs);
    EXPECT_LT(looks.front().first - from, 4 * kMs);

    // Gone, the stretch runs as without it.
    machine_->LookWhileQuiet(0, {});
    looks.clear();
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond), kDuelPollsPerSecond);
    EXPECT_TRUE(looks.empty());
}

TEST_F(MachineTest, AnEffectsShortWaitsStampItsTonesOnItsOwnClock) {
    // A sweep: fifty tones a millisecond apart.
    for (int i = 0; i < 50; ++i) {
        machine_->ToneOn(100 + 10 * i);
        machine_->WaitMs(1);
    }
    machine_->ToneOff();
    ASSERT_EQ(port_->spoken.size(), 51u);
    for (size_t i = 0; i < port_->spoken.size(); ++i)
        EXPECT_EQ(port_->spoken[i].at - start_, static_cast<Nanos>(i) * kMs) << i;
    // The host's clock caught up with it in a few sleeps, not fifty.
    EXPECT_GE(Elapsed(), 50 * kMs - WaitChain::kAhead);
    EXPECT_LE(port_->sleeps, 10);
    // A longer wait afterwards counts from the effect's time, and sleeps it.
    machine_->WaitMs(200);
    EXPECT_NEAR(static_cast<double>(Elapsed()), 250e6, 1e6);
}

TEST_F(MachineTest, APauseStopsTheWaitsAndIsEndedByAKeyOrAButtonThatTheGameNeverSees) {
    struct Case {
        const char* what;
        PortEvent::Kind ends;
    };
    for (const Case& c : {Case{"a key", PortEvent::KeyDown}, Case{"a pad's button", PortEvent::PadDown}}) {
        SCOPED_TRACE(c.what);
        const Nanos from = port_->now;
        port_->spoken.clear();
        port_->overlays.clear();
        port_->KeyAt(from + 20 * kMs, usage::kPause);
        port_->KeyAt(from + 100 * kMs, kUsageF8);  // works in the pause, and ends nothing
        PortEvent end;
        end.kind = c.ends;
        end.usage = kUsageA;
        end.label = U'a';
        port_->At(from + 520 * kMs, end);
        machine_->WaitMs(100);
        // The wait lasted its 100 ms and the pause's 500.
        EXPECT_NEAR(static_cast<double>(port_->now - from), 600e6, 2e6);
        ASSERT_FALSE(port_->overlays.empty());
        EXPECT_TRUE(port_->overlays.front().paused);
        // In words too, and only while it lasts.
        EXPECT_EQ(port_->overlays.front().signs, TextMask(320, 286, "paused: press a key"));
        EXPECT_FALSE(port_->overlays.back().paused);
        EXPECT_TRUE(port_->overlays.back().signs.empty());
        // Silent while paused (the sound switched off meanwhile stays so).
        ASSERT_GE(port_->spoken.size(), 1u);
        EXPECT_EQ(port_->spoken.front().what, SpeakerChange::What::Mute);
        EXPECT_EQ(PollUntilKey(2000), -1);   // the key that ended it was swallowed
        port_->KeyAt(port_->now, kUsageF8);  // the sound back on
        EXPECT_EQ(PollUntilKey(2000), -1);
        EXPECT_EQ(port_->spoken.back().what, SpeakerChange::What::Unmute);
    }
}

TEST_F(MachineTest, ThePortGoingAwayPausesAndLetsGoOfTheHeldKeys) {
    PortEvent down;
    down.usage = kUsageA;
    down.label = U'a';
    port_->At(start_, down);
    port_->KindAt(start_ + 10 * kMs, PortEvent::Away);
    port_->KeyAt(start_ + 2000 * kMs, kUsageEsc);  // ends the pause, swallowed
    EXPECT_EQ(machine_->WaitKey(), 'a');
    // Nothing repeats: the key's up went elsewhere.
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond), kDuelPollsPerSecond);
    EXPECT_EQ(PollUntilKey(2000), -1);
}

TEST_F(MachineTest, TheSoundSwitchMutesTheSpeakerAndItsSignGoesAfterAWhile) {
    port_->KeyAt(start_, kUsageF8);
    EXPECT_EQ(machine_->SkipQuietPolls(kDuelPollsPerSecond * 2), kDuelPollsPerSecond * 2);
    ASSERT_EQ(port_->spoken.size(), 1u);
    EXPECT_EQ(port_->spoken[0].what, SpeakerChange::What::Mute);
    EXPECT_EQ(port_->spoken[0].at, start_);
    ASSERT_EQ(port_->overlays.size(), 2u);
    EXPECT_EQ(port_->overlays[0].sound, SoundSign::Off);
    EXPECT_EQ(port_->overlays[1].sound, SoundSign::None);
    EXPECT_EQ(PollUntilKey(2000), -1);  // F8 is no key of the game's
}

TEST_F(MachineTest, ARecordingPlaysItsDuelKeysAtTheirPollsAndItsOtherKeysAfterTheirPauses) {
    machine_->Watch(KeyList({{100, 'x', 0}, {100, 'y', 0}, {100, 'z', 700}}), 0);
    port_->KeyAt(start_, kUsageA, U'a');  // the keyboard does not play
    EXPECT_EQ(PollUntilKey(1000), 100);
    EXPECT_EQ(machine_->WaitKey(), 'x');
    EXPECT_EQ(machine_->WaitKey(), 'y');
    const Nanos from = port_->now;
    EXPECT_EQ(machine_->WaitKey(), 'z');  // a blocking screen's key, 700 ms after the last
    EXPECT_NEAR(static_cast<double>(port_->now - from), 700e6, 11e6);
    // Used up: the last picture stays a moment, then the run ends.
    const Nanos over = port_->now;
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_GE(port_->now - over, 1500 * kMs);
    EXPECT_EQ(port_->runsOver, 1);
}

// A recording's end line is the polls its run answered: watched, the duel
// answers every one of them, as a replay does, and ends at the next; with
// no end line it ends at the first poll past its last key.
TEST_F(MachineTest, AWatchedRecordingAnswersThePollsOfItsEndLine) {
    struct Case {
        int64_t endPolls;
        int64_t answered;
    } const cases[] = {{0, 5}, {5, 5}, {6, 6}, {400, 400}};
    for (const Case& c : cases) {
        Machine machine(std::make_unique<FakePort>(), MachineOptions{});
        PlatformInstall install(machine);
        machine.OpenScreen();
        machine.Watch(KeyList({{5, 'w', 0}}), c.endPolls);
        const auto pollOn = [&machine](int64_t most) {
            for (int64_t n = 0; n < most; ++n) {
                if (machine.KeyWaiting()) {
                    EXPECT_EQ(machine.WaitKey(), 'w');
                }
            }
        };
        EXPECT_THROW(pollOn(1000), RunOverThrown) << "end polls " << c.endPolls;
        EXPECT_EQ(machine.Polls(), c.answered) << "end polls " << c.endPolls;
    }
}

TEST_F(MachineTest, TheWatchingIsFasterWithTabHeldAndEndsWithEsc) {
    machine_->Watch(KeyList({{1, 'x', 0}, {1, 'y', 800}, {1, 'z', 1600}}), 0);
    EXPECT_EQ(machine_->WaitKey(), 'x');
    PortEvent tab;
    tab.usage = kUsageTab;
    port_->At(port_->now, tab);
    const Nanos from = port_->now;
    EXPECT_EQ(machine_->WaitKey(), 'y');
    EXPECT_NEAR(static_cast<double>(port_->now - from), 100e6, 11e6);  // 800 ms at 8 times the pace
    port_->KeyAt(port_->now + 30 * kMs, kUsageEsc);
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_EQ(port_->runsOver, 1);
}

// ---- a recording watched as it grows (a room's duel) --------------------

std::unique_ptr<GrowingRecording> Growing(const std::string& text) {
    auto r = std::make_unique<GrowingRecording>();
    r->Append(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return r;
}

TEST_F(MachineTest, AGrowingRecordingIsCaughtUpUnseenUnheardAndUnpacedThenFollowedAFewSecondsBehind) {
    // Ten seconds of a duel have been played.
    machine_->Watch(Growing("# ms 0\n0 Enter\n# ms 1000\n1000 w\n# polls 900000\n"), -1);
    const int shows = port_->shows;
    EXPECT_TRUE(machine_->CatchingUp());
    EXPECT_EQ(machine_->WaitKey(), kEnter);
    EXPECT_EQ(PollUntilKey(2000), 1000);
    EXPECT_EQ(machine_->WaitKey(), 'w');
    machine_->ToneOn(880);
    machine_->WaitMs(500);
    EXPECT_EQ(Elapsed(), 0);
    EXPECT_EQ(port_->shows, shows);
    EXPECT_TRUE(port_->spoken.empty());
    EXPECT_TRUE(machine_->CatchingUp());
    // Three seconds behind the latest, the picture shows, the tone the game
    // left on sounds, and the rest plays at the duel's pace.
    while (machine_->CatchingUp()) machine_->KeyWaiting();
    EXPECT_EQ(Elapsed(), 0);
    EXPECT_NEAR(static_cast<double>(machine_->Polls()), 1000 + (9988 - 3000) * 90.0, 200);
    EXPECT_EQ(port_->shows, shows + 1);
    ASSERT_EQ(port_->spoken.size(), 1u);
    EXPECT_EQ(port_->spoken[0].hz, 880);
    while (machine_->Polls() < 899999) machine_->KeyWaiting();
    EXPECT_NEAR(static_cast<double>(Elapsed()), 3000e6, 50e6);
}

// The duel never polls past what the recording has said: it holds its
// picture, the window alive, until more comes.
TEST_F(MachineTest, AGrowingRecordingsDuelWaitsWhereItHasNotComeAndEndsWithItsLine) {
    auto growing = Growing("# ms 0\n5 w\n# polls 9000\n");
    GrowingRecording* stream = growing.get();
    machine_->Watch(std::move(growing), -1);
    EXPECT_EQ(PollUntilKey(100), 5);
    EXPECT_EQ(machine_->WaitKey(), 'w');
    int looks = 0;
    port_->whileAwaiting = [&] {
        if (++looks == 50) {
            const std::string more = "# ms 2000\n12000 a\n# end polls 12005\n";
            stream->Append(std::span(reinterpret_cast<const uint8_t*>(more.data()), more.size()));
        }
    };
    Screen().SetPixel(1, 1, 15);  // the duel's picture as it stands reaches the display while it waits
    const int shows = port_->shows;
    EXPECT_EQ(PollUntilKey(20000), 11995);  // poll 12000, exactly where it was read
    EXPECT_EQ(looks, 50);
    EXPECT_GT(port_->shows, shows);
    EXPECT_EQ(machine_->WaitKey(), 'a');
    port_->whileAwaiting = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_THROW(PollUntilKey(100), RunOverThrown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "spaceduel: the duel is over\n");
    EXPECT_EQ(machine_->Polls(), 12005);  // as far as the run went
    EXPECT_FALSE(port_->overlays.back().message.empty());
    Screen().SetPixel(1, 1, 0);
}

// Come up to the recording's edge, the duel waits until it is a few
// seconds behind again, rather than playing on by fits and starts.
TEST_F(MachineTest, AGrowingRecordingsDuelGoesOnOnceAFewSecondsHaveComeAgain) {
    auto growing = Growing("# ms 0\n5 w\n# polls 9000\n");
    GrowingRecording* stream = growing.get();
    machine_->Watch(std::move(growing), -1);
    EXPECT_EQ(PollUntilKey(100), 5);
    EXPECT_EQ(machine_->WaitKey(), 'w');
    int looks = 0;
    port_->whileAwaiting = [&] {
        ++looks;
        const std::string more = looks == 50 ? "# polls 99000\n" : looks == 100 ? "# polls 400000\n" : "";
        stream->Append(std::span(reinterpret_cast<const uint8_t*>(more.data()), more.size()));
    };
    while (machine_->Polls() < 9000) machine_->KeyWaiting();
    EXPECT_EQ(looks, 100);  // a second more was not enough
    port_->whileAwaiting = nullptr;
}

TEST_F(MachineTest, AGrowingRecordingCutOffEndsWhereItWentWithWhy) {
    auto growing = Growing("# ms 0\n5 w\n# polls 9000\n");
    GrowingRecording* stream = growing.get();
    machine_->Watch(std::move(growing), -1);
    EXPECT_EQ(PollUntilKey(100), 5);
    EXPECT_EQ(machine_->WaitKey(), 'w');
    port_->whileAwaiting = [&] { stream->Cut("the host has left room HJK7MN"); };
    testing::internal::CaptureStderr();
    EXPECT_THROW(PollUntilKey(20000), RunOverThrown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "spaceduel: the host has left room HJK7MN\n");
    EXPECT_EQ(machine_->Polls(), 8999);
}

TEST_F(MachineTest, ThePortsQuitIsTheGamesCtrlQInTheDuelAndAClosedWindowEndsTheRun) {
    InPhase duel(Phase::Battle);
    port_->KindAt(start_ + 5 * kMs, PortEvent::Quit);
    EXPECT_EQ(machine_->WaitKey(), kCtrlQ);
    port_->CtrlQAt(port_->now + 5 * kMs);
    EXPECT_EQ(machine_->WaitKey(), kCtrlQ);
    EXPECT_EQ(port_->runsOver, 0);
    port_->KindAt(port_->now + 5 * kMs, PortEvent::Closed);
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_EQ(port_->runsOver, 1);
}

// Away from the duel the game gives Ctrl-Q no meaning: there it ends the
// run, as closing the window does, whether it is pressed while the game
// waits for a key, while an effect plays or was typed ahead in the duel.
TEST_F(MachineTest, CtrlQOnEveryBlockingScreenEndsTheRun) {
    for (const Phase phase : {Phase::Startup, Phase::Selection, Phase::Shop, Phase::Controls, Phase::BetweenRounds}) {
        for (const bool portsQuit : {false, true}) {
            SCOPED_TRACE(std::string(PhaseName(phase)) + (portsQuit ? ", the port's quit" : ", Ctrl-Q"));
            InPhase screen(phase);
            port_->KeyAt(port_->now + 5 * kMs, kUsageA, U'a');
            EXPECT_EQ(machine_->WaitKey(), 'a');
            const int before = port_->runsOver;
            if (portsQuit) {
                port_->KindAt(port_->now + 5 * kMs, PortEvent::Quit);
            } else {
                port_->CtrlQAt(port_->now + 5 * kMs);
            }
            EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
            EXPECT_EQ(port_->runsOver, before + 1);
        }
    }
}

TEST_F(MachineTest, CtrlQDuringAnEffectOffTheDuelEndsTheRunThere) {
    InPhase shop(Phase::Shop);
    port_->CtrlQAt(port_->now + 20 * kMs);
    EXPECT_THROW(machine_->WaitMs(200), RunOverThrown);
    EXPECT_LT(Elapsed(), 100 * kMs);
}

TEST_F(MachineTest, ACtrlQTypedAheadInTheDuelEndsTheRunWhereItIsRead) {
    {
        InPhase duel(Phase::Battle);
        PortEvent altW;
        altW.usage = kUsageW;
        altW.label = U'w';
        altW.mods.alt = true;
        port_->At(port_->now + 5 * kMs, altW);  // 0 and scan code 17: Ctrl-Q's code, but not Ctrl-Q
        port_->CtrlQAt(port_->now + 10 * kMs);
        machine_->WaitMs(50);
    }
    InPhase settlement(Phase::BetweenRounds);
    EXPECT_EQ(machine_->WaitKey(), 0);
    EXPECT_EQ(machine_->WaitKey(), kCtrlQ);
    EXPECT_EQ(port_->runsOver, 0);
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_EQ(port_->runsOver, 1);
}

TEST_F(MachineTest, AFirstEscEndsThePauseOfAWatchingAndASecondTheWatching) {
    machine_->Watch(KeyList({{1, 'x', 0}, {1, 'y', 5000}}), 0);
    EXPECT_EQ(machine_->WaitKey(), 'x');
    port_->KeyAt(port_->now + 30 * kMs, usage::kPause);
    port_->KeyAt(port_->now + 300 * kMs, kUsageEsc);
    port_->KeyAt(port_->now + 600 * kMs, kUsageEsc);
    const Nanos from = port_->now;
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_NEAR(static_cast<double>(port_->now - from), 600e6, 11e6);
    EXPECT_FALSE(port_->overlays.back().paused);
}

TEST_F(MachineTest, ANoteShowsForAFewSecondsAndTheSeatsLabelsOnTheSelectionScreenOnly) {
    const std::vector<uint8_t> note = TextMask(320, 462, "screenshot: a_b.png");
    const std::vector<uint8_t> label = TextMask(480, 70, "the computer plays here");
    machine_->LabelSeat(1, "the computer plays here");
    machine_->ShowNote("screenshot: a_b.png");
    ASSERT_FALSE(port_->overlays.empty());
    EXPECT_EQ(port_->overlays.back().signs, note);
    {
        InPhase selection(Phase::Selection);
        port_->KeyAt(port_->now + 1000 * kMs, kUsageA, U'a');
        EXPECT_EQ(machine_->WaitKey(), 'a');
        EXPECT_EQ(port_->overlays.back().signs, MaskUnion(note, label));
        port_->KeyAt(port_->now + 4000 * kMs, kUsageA, U'a');
        EXPECT_EQ(machine_->WaitKey(), 'a');
        EXPECT_EQ(port_->overlays.back().signs, label);  // the note has gone
    }
    InPhase shop(Phase::Shop);
    port_->KeyAt(port_->now + 10 * kMs, kUsageA, U'a');
    EXPECT_EQ(machine_->WaitKey(), 'a');
    EXPECT_TRUE(port_->overlays.back().signs.empty());
}

TEST_F(MachineTest, CtrlQEndsAWatching) {
    InPhase selection(Phase::Selection);
    machine_->Watch(KeyList({{1, 'x', 0}, {1, 'y', 5000}}), 0);
    EXPECT_EQ(machine_->WaitKey(), 'x');
    port_->CtrlQAt(port_->now + 30 * kMs);
    EXPECT_THROW(machine_->WaitKey(), RunOverThrown);
    EXPECT_LT(port_->now - start_, 1000 * kMs);
}

TEST_F(MachineTest, AFrameDrawnInAShortFlashStillReachesTheDisplay) {
    // A flash: drawn, 10 ms, drawn over; the display takes a frame every
    // 16 ms, and both pictures are shown.
    machine_->ShowFrameNow();
    const int before = port_->shows;
    Screen().SetPixel(1, 1, 15);
    machine_->WaitMs(10);
    Screen().SetPixel(1, 1, 0);
    machine_->WaitMs(40);
    EXPECT_EQ(port_->shows - before, 2);
}

TEST_F(MachineTest, ReducedFlashingShowsAFlashInAThinFrameOnly) {
    Screen().SetFillColour(2);
    Screen().FillBox(0, 100, 639, 120);  // a bar across the frame's band: not recoloured
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        machine_->SetReducedFlashing(reduced);
        machine_->SetBackdropColour(4);
        machine_->ShowFrameNow();
        const std::vector<uint8_t>& game = Screen().Pixels();
        const std::vector<uint8_t>& shown = port_->shownPixels;
        ASSERT_EQ(shown.size(), game.size());
        int recoloured = 0, black = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
                if (shown[i] == game[i]) {
                    black += shown[i] == 0;
                    continue;
                }
                ++recoloured;
                EXPECT_EQ(game[i], 0);
                EXPECT_EQ(shown[i], 4);
                EXPECT_TRUE(x < 4 || x >= kScreenWidth - 4 || y < 4 || y >= kScreenHeight - 4) << x << "," << y;
            }
        }
        if (reduced) {
            EXPECT_EQ(port_->shownBackdrop, 0);
            // The frame's colour-0 pixels, the bar's rows left out of its sides.
            EXPECT_EQ(recoloured, 2 * 4 * kScreenWidth + 2 * 4 * (kScreenHeight - 8) - 2 * 4 * 21);
        } else {
            EXPECT_EQ(port_->shownBackdrop, 4);  // the whole backdrop, as the game asked
            EXPECT_EQ(recoloured, 0);
        }
        machine_->SetBackdropColour(0);
        machine_->ShowFrameNow();
        EXPECT_EQ(port_->shownPixels, game);  // the flash over, the picture as it is
        EXPECT_EQ(port_->shownBackdrop, 0);
    }
}

TEST_F(MachineTest, APressIsTakenAsItselfAndGivesTheGameNothing) {
    PortEvent plugged;
    plugged.kind = PortEvent::PadPlugged;
    plugged.pad = 3;
    plugged.identity = "pad/1";
    port_->At(start_, plugged);
    port_->KeyAt(start_ + 10 * kMs, kUsageA, U'a');
    PortEvent shift;
    shift.usage = usage::kLeftCtrl + 1;
    port_->At(start_ + 50 * kMs, shift);  // a modifier alone is no press
    port_->KeyAt(start_ + 60 * kMs, kUsageEsc);
    PortEvent button;
    button.kind = PortEvent::PadDown;
    button.pad = 3;
    button.button = PadButton::RightShoulder;
    port_->At(start_ + 100 * kMs, button);
    button.button = PadButton::Start;
    port_->At(start_ + 150 * kMs, button);

    struct Want {
        bool pad;
        int player;
        int key;
        bool cancel;
    };
    const Want wants[] = {
        {false, -1, kUsageA, false},
        {false, -1, kUsageEsc, true},
        {true, 0, static_cast<int>(PadButton::RightShoulder), false},
        {true, 0, static_cast<int>(PadButton::Start), true},
    };
    for (const Want& want : wants) {
        const Press press = machine_->NextPress();
        EXPECT_EQ(press.pad, want.pad);
        EXPECT_EQ(press.player, want.player);
        EXPECT_EQ(press.key, want.key);
        EXPECT_EQ(press.cancel, want.cancel);
    }
    EXPECT_EQ(PollUntilKey(2000), -1);  // none of it reached the game
}

TEST_F(MachineTest, KeysPutInForceLaterPlayAsThoseGivenAtTheStart) {
    ActionKeys keys = DefaultKeys();
    keys[0][static_cast<size_t>(Action::Thrust)] = *KeyNamed("j");
    machine_->UseKeys(keys, DefaultPadButtons());
    port_->KeyAt(start_, *KeyNamed("j"), U'j');
    port_->KeyAt(start_ + 50 * kMs, *KeyNamed("Up"));  // thrust's own key plays nothing now
    port_->KeyAt(start_ + 100 * kMs, kUsageA, U'a');
    EXPECT_EQ(machine_->WaitKey(), kExtendedPrefix);
    EXPECT_EQ(machine_->WaitKey(), kScanUp);
    EXPECT_EQ(machine_->WaitKey(), 'a');
}

}  // namespace
}  // namespace spaceduel
