// spaceduel-bench-rollback [SECONDS]: the network duel played ahead, both
// machines in one process on the wire in memory, its time the wire's
// clock (1 ms of it for every 90 polls, as the window paces them). A busy
// duel (each player about ten keys a second: turns, thrust, lasers,
// missiles, futons, specials; hulls that last) of SECONDS seconds (30
// unless given), for each round trip: each player's own key to its game
// and to the other screen (median, ms, but for the frame), the
// corrections per minute and their mean depth, and each machine's
// processor time per second of duel, with the same for the lockstep that
// waits the input delay instead and for one PC playing the same duel at
// the same pace (the time the turns of the two machines take, measured
// alone, taken off each).

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_loop.h"
#include "core/default_keys.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "platform/headless/headless_platform.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/memory_wire.h"
#include "platform/net/two_machines.h"
#include "platform/screen.h"
#include "random_duel.h"

using namespace spaceduel;

namespace {

constexpr int64_t kForever = int64_t{1} << 40;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both ships as the duel sets them, with hulls no volley ends.
void SetUp(const RandomDuel& duel) {
    duel.SetUpShips();
    for (int p = 1; p <= 2; ++p) game.Players[p].hull = game.Players[p].maxHull = 30000;
}

void Push(HeadlessPlatform& pf, const KeyCodes& key, int64_t poll) {
    if (key.count == 2) {
        pf.PushKeys({key.code[0], key.code[1]}, poll);
    } else {
        pf.PushKeys({key.code[0]}, poll);
    }
}

struct Figures {
    double ownMs[2] = {};
    double otherMs[2] = {};
    double correctionsPerMinute[2] = {};
    double depthMs[2] = {};
    double cpu[2] = {};
    double seconds = 0;
    std::string ended;
};

// The duel between two machines over a line of `oneWayMs`.
Figures TwoMachinesDuel(const RandomDuel& duel, int oneWayMs, int rollbackTicks) {
    MemoryWire wire({.delayMs = oneWayMs, .jitterMs = oneWayMs / 10, .seed = 7});
    TwoMachines machines(wire, 3600000);
    std::array<HeadlessPlatform, 2> local;
    DroppedTones dropped;
    std::array<std::unique_ptr<PacedByTheWire>, 2> paced;
    std::array<std::unique_ptr<LockstepPlatform>, 2> lockstep;
    for (int s = 0; s < 2; ++s) {
        local[s] = HeadlessPlatform({}, kForever);
        for (const RandomDuel::Press& p : duel.Presses())
            if (p.player == s + 1) Push(local[s], DefaultKeyCodes(1, p.action), p.poll);
        local[s].SendTonesTo(&dropped);
        paced[s] = std::make_unique<PacedByTheWire>(local[s], machines);
        LockstepOptions options;
        options.seat = s + 1;
        options.escCancels = false;
        options.rollbackTicks = rollbackTicks;
        PacedByTheWire* pacing = paced[s].get();
        options.keepAlive = [pacing] { pacing->KeepAlive(); };
        lockstep[s] = std::make_unique<LockstepPlatform>(*paced[s], s == 0 ? wire.Host() : wire.Guest(), options);
    }
    Figures f;
    int64_t polls = 0;
    machines.Run({lockstep[0].get(), lockstep[1].get()}, [&](int me) {
        try {
            if (!lockstep[me]->Connect()) return;
            OpenScreen();
            SetUp(duel);
            RunBattle();
            if (me == 0) polls = lockstep[me]->Polls();
            lockstep[me]->Leave();
        } catch (const NetDuelOver& over) {
            f.ended = over.message;
        }
    });
    f.seconds = static_cast<double>(polls) / kDuelPollsPerSecond;
    for (int s = 0; s < 2; ++s) {
        const NetFigures n = lockstep[s]->Figures();
        f.ownMs[s] = Median(lockstep[s]->OwnKeyDelaysMs());
        f.otherMs[s] = Median(lockstep[s]->OtherKeyDelaysMs());
        f.correctionsPerMinute[s] = f.seconds > 0 ? static_cast<double>(n.corrections) * 60 / f.seconds : 0;
        f.depthMs[s] = n.corrections > 0 ? static_cast<double>(n.correctedPolls) / static_cast<double>(n.corrections) /
                                               (kDuelPollsPerSecond / 1000.0)
                                         : 0;
        f.cpu[s] = machines.CpuSeconds(s);
    }
    return f;
}

// The same duel on one PC at the same pace: both players' keys at their
// polls on one machine, the other machine idle.
double OnePcCpu(const RandomDuel& duel) {
    MemoryWire wire;
    TwoMachines machines(wire, 3600000);
    std::vector<ScriptedKey> keys;
    for (const RandomDuel::Press& p : duel.Presses()) {
        const KeyCodes key = DefaultKeyCodes(p.player, p.action);
        for (uint8_t i = 0; i < key.count; ++i) keys.push_back({p.poll, key.code[i]});
    }
    HeadlessPlatform pc(keys, kForever);
    DroppedTones dropped;
    pc.SendTonesTo(&dropped);
    PacedByTheWire paced(pc, machines);
    // The other machine only takes its turns, so that the handing over of
    // the turns costs the one PC what it costs each of two machines.
    HeadlessPlatform idle;
    bool over = false;
    machines.Run({&paced, &idle}, [&](int me) {
        if (me == 1) {
            while (!over) machines.Pass();
            return;
        }
        try {
            OpenScreen();
            SetUp(duel);
            RunBattle();
        } catch (const RunStopped&) {
        }
        over = true;
    });
    return machines.CpuSeconds(0);
}

// What taking turns alone costs each machine over `ms` of the wire's
// clock: taken off every figure of processor time, which is then the
// game's own and the network's.
std::array<double, 2> TurnsCpu(int64_t ms) {
    MemoryWire wire;
    TwoMachines machines(wire, 3600000);
    HeadlessPlatform a, b;
    machines.Run({&a, &b}, [&](int) {
        while (wire.NowNs() < ms * 1000000) machines.Pass();
    });
    return {machines.CpuSeconds(0), machines.CpuSeconds(1)};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    if (seconds <= 0 || seconds > 600) {
        std::fprintf(stderr, "usage: spaceduel-bench-rollback [SECONDS]   (1..600)\n");
        return 2;
    }
    // Ten keys a second each: a press every 9000 polls on average.
    const int presses = static_cast<int>(seconds * 20);
    RandomDuel duel(11, presses, 18000);
    duel.Add({duel.Presses().back().poll + 3000, 1, Action::Quit});
    // Every run takes about as long on the wire's clock as the duel itself.
    const std::array<double, 2> turns = TurnsCpu(static_cast<int64_t>(duel.Presses().back().poll / 90));
    const double onePc = OnePcCpu(duel) - turns[0];
    std::printf("A busy duel of %.0f s, both machines playing %d ticks ahead (times on the wire's clock)\n", seconds,
                LockstepOptions::kDefaultRollbackTicks);
    std::printf("%-11s %15s %17s %16s %15s %17s %17s\n", "round trip", "own key h/g ms", "other screen h/g",
                "corrections/min", "mean depth h/g", "CPU ms/s h/g", "lockstep's ms/s");
    for (int oneWay : {10, 50, 125}) {
        const Figures f = TwoMachinesDuel(duel, oneWay, LockstepOptions::kDefaultRollbackTicks);
        const Figures lockstep = TwoMachinesDuel(duel, oneWay, 0);
        char own[32], other[32], per[32], depth[32], cpu[32], fair[32];
        std::snprintf(own, sizeof own, "%.1f/%.1f", f.ownMs[0], f.ownMs[1]);
        std::snprintf(other, sizeof other, "%.1f/%.1f", f.otherMs[0], f.otherMs[1]);
        std::snprintf(per, sizeof per, "%.0f/%.0f", f.correctionsPerMinute[0], f.correctionsPerMinute[1]);
        std::snprintf(depth, sizeof depth, "%.0f/%.0f ms", f.depthMs[0], f.depthMs[1]);
        // Processor time per second of the duel, in ms.
        const auto perSecond = [&](double cpu, double took) { return (cpu - took) * 1000 / f.seconds; };
        std::snprintf(cpu, sizeof cpu, "%.2f/%.2f", perSecond(f.cpu[0], turns[0]), perSecond(f.cpu[1], turns[1]));
        std::snprintf(fair, sizeof fair, "%.2f/%.2f", perSecond(lockstep.cpu[0], turns[0]),
                      perSecond(lockstep.cpu[1], turns[1]));
        const std::string ended = f.ended.empty() ? "" : "  (" + f.ended + ")";
        std::printf("%-11s %15s %17s %16s %15s %17s %17s%s\n", (std::to_string(2 * oneWay) + " ms").c_str(), own, other,
                    per, depth, cpu, fair, ended.c_str());
    }
    std::printf("one PC: own key 0 ms (the poll it is pressed at), CPU %.2f ms/s (the turns, %.2f ms/s, taken off all)\n",
                onePc * 1000 * kDuelPollsPerSecond / static_cast<double>(duel.Presses().back().poll),
                turns[0] * 1000 * kDuelPollsPerSecond / static_cast<double>(duel.Presses().back().poll));
    return 0;
}
