// spaceduel-bench-pace: figures for the SDL backend on this machine. Drives
// KeyWaiting the way the duel's loop does (a tick every 3000 polls) and
// prints ticks a second, the CPU that costs, the CPU of a blocked hangar
// read, the cost of one present and the accuracy of WaitMs.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <string_view>
#include <vector>

#include "core/duel_pace.h"
#include "platform/screen.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_speaker.h"

using namespace spaceduel;

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() { return static_cast<double>(HostNow()) * 1e-9; }

// The duel's two poll counters, moved as its loop moves them: the idle polls
// before the next tick counted at once, then one poll; true when that poll
// brings a tick.
struct DuelCounters {
    int poll = 0;
    int thousand = 0;
    bool Poll(SdlPlatform& pf) {
        const int64_t counted =
            poll + pf.SkipQuietPolls((kThousandsPerTick - 1 - thousand) * kPollsPerThousand + (kPollsPerThousand - 1 - poll));
        thousand += static_cast<int>(counted / kPollsPerThousand);
        poll = static_cast<int>(counted % kPollsPerThousand);
        if (++poll < kPollsPerThousand) return false;
        poll = 0;
        if (++thousand < kThousandsPerTick) return false;
        thousand = 0;
        return true;
    }
};

// One tick's drawing, as the duel does it: the gauges drawn over themselves
// (no change, so no present) and now and then a star (a change).
void TickDrawing(int64_t tick, bool stars) {
    IndexedFrame& screen = Screen();
    screen.SetDrawColour(10);
    for (int i = 0; i < 8; ++i) screen.DrawLine(20, 440 + i, 120, 440 + i);
    if (stars && tick % 10 == 0) screen.SetPixel(20 + static_cast<int>(tick * 37 % 600), 20 + static_cast<int>(tick * 91 % 400), 15);
}

// `held`: a key is held down all along, so its repeats keep cutting the
// quiet stretches short, as a player's thrust does.
void PacedDuel(SdlPlatform& pf, double seconds, bool stars, bool held = false) {
    auto keyEvent = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = SDL_SCANCODE_A;
        e.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&e);
    };
    if (held) keyEvent(SDL_KEYDOWN);
    const double wall0 = WallSeconds();
    const double cpu0 = CpuSeconds();
    const double thread0 = ThreadCpuSeconds();
    const int64_t restarts0 = pf.PaceRestarts();
    DuelCounters counters;
    int64_t ticks = 0;
    int64_t keys = 0;
    for (bool running = true; running;) {
        if (counters.Poll(pf)) {
            TickDrawing(++ticks, stars);
            running = WallSeconds() - wall0 < seconds;  // the clock only at ticks, as the duel reads none
        }
        if (pf.KeyWaiting()) {
            pf.WaitKey();
            ++keys;
        }
    }
    const double wall = WallSeconds() - wall0;
    const double cpu = CpuSeconds() - cpu0;
    const double thread = ThreadCpuSeconds() - thread0;
    if (held) {
        keyEvent(SDL_KEYUP);
        std::printf("paced duel, %.1f s with a key held (%lld codes read), %s:\n", wall, static_cast<long long>(keys),
                    stars ? "a star every 10th tick" : "nothing on the screen changing");
    } else {
        std::printf("paced duel, %.1f s with no key pressed, %s:\n", wall,
                    stars ? "a star every 10th tick as in the duel" : "nothing on the screen changing (the pace alone)");
    }
    std::printf("  ticks per second      %.2f (goal 30)\n", static_cast<double>(ticks) / wall);
    std::printf("  CPU per second        %.2f%% of one core (goal under 5%%), of it the game thread %.2f%%\n",
                100 * cpu / wall, 100 * thread / wall);
    if (stars) std::printf("  presents              %.1f a second\n", static_cast<double>(ticks / 10) / wall);
    std::printf("  schedule restarts     %lld\n", static_cast<long long>(pf.PaceRestarts() - restarts0));
}

void BlockedRead(SdlPlatform& pf, double seconds) {
    // A key arrives from another thread after `seconds`, as a player would press one.
    std::thread presser([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    });
    const double wall0 = WallSeconds();
    const double cpu0 = CpuSeconds();
    const double thread0 = ThreadCpuSeconds();
    const uint8_t code = pf.WaitKey();
    const double wall = WallSeconds() - wall0;
    const double cpu = CpuSeconds() - cpu0;
    const double thread = ThreadCpuSeconds() - thread0;
    presser.join();
    std::printf("blocked in WaitKey for %.1f s (as in a hangar screen), read %d:\n", wall, code);
    std::printf("  CPU per second        %.3f%% of one core (goal near 0), of it the game thread %.3f%%\n",
                100 * cpu / wall, 100 * thread / wall);
}

// From a key's press to the duel's loop finding it, in an idle duel: the
// presses come from another thread at odd moments, as a player's would.
void KeyLatency(SdlPlatform& pf, int presses) {
    std::atomic<Nanos> pressedAt{0};
    std::thread presser([&] {
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40 + (i * 37) % 70));
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.scancode = SDL_SCANCODE_A;
            e.key.keysym.sym = SDLK_a;
            pressedAt = HostNow();
            SDL_PushEvent(&e);
            e.type = SDL_KEYUP;
            SDL_PushEvent(&e);
            while (pressedAt != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<double> ms;
    DuelCounters counters;
    while (static_cast<int>(ms.size()) < presses) {
        counters.Poll(pf);
        if (!pf.KeyWaiting()) continue;
        const Nanos found = HostNow();
        pf.WaitKey();
        if (const Nanos at = pressedAt; at != 0) {
            ms.push_back(static_cast<double>(found - at) / 1e6);
            pressedAt = 0;
        }
    }
    presser.join();
    std::sort(ms.begin(), ms.end());
    std::printf("key to the duel's loop (%d presses): median %.3f ms, worst %.3f ms (a tick is %.1f ms)\n", presses,
                ms[ms.size() / 2], ms.back(), 1000.0 / kTicksPerSecond);
}

// A present sends what changed: one pixel, as a star; two ships in
// opposite corners, each a 24 x 24 box redrawn; or the whole frame, as the
// backdrop flash of a hit.
enum class Change { Pixel, TwoShips, WholeFrame };

void PresentCost(SdlPlatform& pf, int count, Change change) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        switch (change) {
            case Change::Pixel:
                Screen().SetPixel(i % 640, 470, 1 + i % 15);
                break;
            case Change::TwoShips:
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x) {
                        Screen().SetPixel(20 + x, 20 + y, (i + x + y) % 16);
                        Screen().SetPixel(590 + x, 430 + y, (i + x * y) % 16);
                    }
                break;
            case Change::WholeFrame:
                pf.SetBackdropColour(i % 2 == 0 ? 14 : 0);
                break;
        }
        const double t0 = WallSeconds();
        pf.ShowFrameNow();
        ms.push_back((WallSeconds() - t0) * 1000);
    }
    pf.SetBackdropColour(0);
    std::sort(ms.begin(), ms.end());
    const char* what = change == Change::Pixel ? "one pixel" : change == Change::TwoShips ? "two ships far apart" : "whole frame";
    std::printf("one present, %s (%d frames): median %.3f ms, 90th percentile %.3f ms, worst %.3f ms\n", what, count,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
}

// The first tone after a long silence opens the resting device again: what
// that costs the game, against a tone on an open device.
void ToneAfterRest(SdlPlatform& pf, int count) {
    std::vector<double> rested, open;
    for (int i = 0; i < count; ++i) {
        pf.WaitMs(static_cast<int>(SdlSpeaker::kRestAfter / kNanosPerMs) + 100);
        if (!pf.SpeakerResting()) {
            std::printf("the speaker did not rest after %.1f s of silence\n", SdlSpeaker::kRestAfter * 1e-9);
            return;
        }
        double t0 = WallSeconds();
        pf.ToneOn(440);
        rested.push_back((WallSeconds() - t0) * 1000);
        pf.WaitMs(30);
        pf.ToneOff();
        t0 = WallSeconds();
        pf.ToneOn(660);
        open.push_back((WallSeconds() - t0) * 1000);
        pf.WaitMs(30);
        pf.ToneOff();
    }
    std::sort(rested.begin(), rested.end());
    std::sort(open.begin(), open.end());
    std::printf("ToneOn (%d each): after a rest %.3f ms median, %.3f ms worst; on an open device %.3f ms median\n",
                count, rested[rested.size() / 2], rested.back(), open[open.size() / 2]);
}

// A short wait may return before its time, the effects' clock running
// ahead of the host's; the duel's next polls sleep off the rest. So a wait
// is timed to the end of the first few polls after it.
constexpr int64_t kSettlePolls = 16;

void WaitAccuracy(SdlPlatform& pf) {
    std::printf("WaitMs accuracy, to the duel's next polls (20 waits each):\n");
    for (int want : {1, 5, 10, 50}) {
        double worst = 0;
        double sum = 0;
        for (int i = 0; i < 20; ++i) {
            const double t0 = WallSeconds();
            pf.WaitMs(want);
            pf.SkipQuietPolls(kSettlePolls);
            const double err = (WallSeconds() - t0) * 1000 - want;
            sum += err;
            worst = std::max(worst, std::abs(err));
        }
        std::printf("  WaitMs(%2d): mean error %+.3f ms, worst %.3f ms\n", want, sum / 20, worst);
    }
    // A laser's sweep: 51 steps of a tone held 1 ms each, then the 10 ms the
    // shot waits after it. Short waits return at once and leave the effect's
    // clock ahead; the host's clock catches up every display frame or so,
    // and at the duel's next polls.
    std::vector<double> sweeps;
    for (int i = 0; i < 20; ++i) {
        const double t0 = WallSeconds();
        for (int n = 500; n >= 450; --n) {
            pf.ToneOn(10 * n);
            pf.WaitMs(1);
            pf.ToneOff();
        }
        pf.WaitMs(10);
        pf.SkipQuietPolls(kSettlePolls);
        sweeps.push_back((WallSeconds() - t0) * 1000 - 61);
        pf.WaitMs(5);
        pf.SkipQuietPolls(kSettlePolls);
    }
    std::sort(sweeps.begin(), sweeps.end());
    std::printf("  a sweep of 51 waits of 1 ms and one of 10 ms (20 sweeps): median error %+.3f ms, worst %+.3f ms\n",
                sweeps[sweeps.size() / 2], sweeps.back());
}

}  // namespace

int main(int argc, char** argv) {
    SdlPlatform pf;
    PlatformInstall install(pf);
    OpenScreen();
    PacedDuel(pf, 10.0, true);
    if (argc > 1 && std::string_view(argv[1]) == "--duel-only") return 0;
    PacedDuel(pf, 10.0, false);
    PacedDuel(pf, 10.0, true, true);
    BlockedRead(pf, 5.0);
    KeyLatency(pf, 50);
    PresentCost(pf, 200, Change::Pixel);
    PresentCost(pf, 200, Change::TwoShips);
    PresentCost(pf, 200, Change::WholeFrame);
    WaitAccuracy(pf);
    ToneAfterRest(pf, 3);
    pf.CloseScreen();
    return 0;
}
