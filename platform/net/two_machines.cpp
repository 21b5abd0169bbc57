/*
 * Lets two machines take turns with the one global game, screen and platform, each on its own
 * thread. `running_` names the machine whose turn it is, and a thread touches the shared state
 * only while it is named there. A turn ends in Pass, which parks the caller's state, hands over,
 * waits and resumes. PacedByTheWire calls Pass for the polls and waits it sees, so game time
 * becomes turns.
 */
#include "platform/net/two_machines.h"

#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "core/duel_pace.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

constexpr int64_t kPollsPerMs = kDuelPollsPerSecond / 1000;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void TwoMachines::Park(int machine) {
    // The clock counts the calling thread only, so Park and Resume for a machine must both run on
    // that machine's own thread.
    cpu_[machine] += ThreadCpuSeconds() - since_[machine];
    kept_[machine].game = game;
    kept_[machine].picture.Swap(Screen());
    delete installs_[machine];
    installs_[machine] = nullptr;
}

void TwoMachines::Resume(int machine) {
    game = kept_[machine].game;
    kept_[machine].picture.Swap(Screen());
    // On the heap because the install must last from here to the matching Park, beyond any one
    // scope.
    installs_[machine] = new PlatformInstall(*installed_[machine]);
    since_[machine] = ThreadCpuSeconds();
}

void TwoMachines::WaitTurn(std::unique_lock<std::mutex>& lock, int machine) {
    turn_.wait(lock, [&] { return running_ == machine; });
}

void TwoMachines::Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int me = running_;
    const int other = 1 - me;
    Park(me);
    passed_[me] = true;
    // If machine 0 passes first, `passed_[1]` is still false and the clock stands; when machine 1
    // passes, both are true, the clock moves 1 ms and both flags clear. Once one machine is over,
    // each pass of the other moves the clock.
    if (over_[other] || passed_[other]) {
        wire_.AdvanceMs(1);
        passed_ = {false, false};
    }
    running_ = over_[other] ? me : other;
    turn_.notify_all();
    WaitTurn(lock, me);
    Resume(me);
    // Thrown only after Resume, so the Park at the end of the thread finds this machine's state in
    // place.
    if (wire_.NowNs() > mostMs_ * 1000000) throw TooLong{};
}

void TwoMachines::Run(const std::array<Platform*, 2>& installed, const std::function<void(int)>& run) {
    installed_ = installed;
    ResetGameData();
    for (Kept& k : kept_) {
        // Both copies come from the same reset game, so neither machine starts with anything the
        // other did.
        k.game = game;
        k.picture = IndexedFrame{};
    }
    running_ = 0;
    passed_ = over_ = {false, false};
    const auto machine = [&](int me) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            WaitTurn(lock, me);
            Resume(me);
        }
        try {
            run(me);
        } catch (const TooLong&) {
            ended_[me] = "the run went on too long";
        } catch (const std::exception& e) {
            ended_[me] = e.what();
        } catch (...) {
            ended_[me] = "the run ended with an exception";
        }
        std::unique_lock<std::mutex> lock(mutex_);
        Park(me);
        over_[me] = true;
        running_ = 1 - me;
        turn_.notify_all();
    };
    std::thread host(machine, 0);
    std::thread guest(machine, 1);
    host.join();
    guest.join();
}

void PacedByTheWire::PassPolls(int64_t polls) {
    // Polls short of a whole millisecond are carried over: at 90 polls a millisecond, 200 polls
    // make two passes and leave 20.
    unpaced_ += polls;
    for (; unpaced_ >= kPollsPerMs; unpaced_ -= kPollsPerMs) machines_.Pass();
}

bool PacedByTheWire::KeyWaitingAt(int64_t poll) {
    PassPolls(1);
    return BehindKeyWaitingAt(poll);
}

int64_t PacedByTheWire::QuietPolls(int64_t most) {
    const int64_t quiet = BehindQuietPolls(most);
    PassPolls(quiet);
    return quiet;
}

void PacedByTheWire::WaitMs(int ms) {
    ForwardingPlatform::WaitMs(ms);
    for (int i = 0; i < ms; ++i) machines_.Pass();
}

}  // namespace spaceduel
