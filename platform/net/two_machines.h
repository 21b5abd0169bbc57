#pragma once
// Both machines of a network duel in one process, each with a game of its
// own, for the tests and the benchmarks: each runs on a thread of its own,
// but only one at a time, a millisecond of the wire's clock a turn, with its
// game, its picture and its platform in place while it runs. The wire's
// clock moves on once both have had their millisecond. The game never
// links it.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/game_state.h"
#include "platform/forwarding_platform.h"
#include "platform/indexed_frame.h"
#include "platform/net/memory_wire.h"

namespace spaceduel {

class TwoMachines {
public:
    // Thrown out of a machine's game when the wire's clock passes the
    // longest run the test allows.
    struct TooLong {};

    TwoMachines(MemoryWire& wire, int64_t mostMs) : wire_(wire), mostMs_(mostMs) {}

    // Runs `run(0)` with platform `installed[0]` installed and `run(1)` with
    // `installed[1]`, each from a fresh game and picture, taking turns, until
    // both have ended; what a run threw is kept, in words.
    void Run(const std::array<Platform*, 2>& installed, const std::function<void(int)>& run);

    // The machine that runs now has had its millisecond: the other takes
    // its turn (and the clock moves on once both have).
    void Pass();

    int Running() const { return running_; }
    // Real processor time each machine took, in seconds.
    double CpuSeconds(int machine) const { return cpu_[machine]; }
    const std::string& Ended(int machine) const { return ended_[machine]; }

private:
    struct Kept {
        GameState game;
        IndexedFrame picture;
    };
    void Park(int machine);
    void Resume(int machine);
    void WaitTurn(std::unique_lock<std::mutex>& lock, int machine);

    MemoryWire& wire_;
    int64_t mostMs_;
    std::mutex mutex_;
    std::condition_variable turn_;
    int running_ = 0;
    std::array<bool, 2> passed_{};
    std::array<bool, 2> over_{};
    std::array<Kept, 2> kept_;
    std::array<Platform*, 2> installed_{};
    std::array<PlatformInstall*, 2> installs_{};
    std::array<double, 2> cpu_{};
    std::array<double, 2> since_{};
    std::array<std::string, 2> ended_;
};

// The machine's own platform as the window is to the lockstep: every 90
// polls, every millisecond of an effect's wait, every quiet poll's share
// and every look while waiting is a millisecond of the wire's clock passed.
class PacedByTheWire : public ForwardingPlatform {
public:
    PacedByTheWire(Platform& behind, TwoMachines& machines) : ForwardingPlatform(behind), machines_(machines) {}
    void WaitMs(int ms) override;
    // A look at the network while the lockstep waits.
    void KeepAlive() { machines_.Pass(); }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    int64_t QuietPolls(int64_t most) override;

private:
    void PassPolls(int64_t polls);

    TwoMachines& machines_;
    int64_t unpaced_ = 0;
};

}  // namespace spaceduel
