// spaceduel-bench-ticks [TICKS]: the floor of an idle duel's replay: the
// ticks alone (108,000, an hour at 30 a second, unless given) on a duel set
// up as the first round leaves it, with no polls between them. Prints the
// seconds they took.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "battle/battle_loop.h"
#include "core/game_state.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen.h"
#include "tools/scripted_run.h"

using namespace spaceduel;

int main(int argc, char** argv) {
    const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 108'000;
    // Through the first hangar as a replay would go, to the duel's start.
    HeadlessPlatform hangar({{0, 13}, {0, 32}, {0, 0}, {0, 72}, {0, 'w'}, {0, 27}}, 0);
    PlayScriptedRun(hangar);
    HeadlessPlatform pf;
    PlatformInstall install(pf);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < ticks; ++i) BattleTick();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld ticks alone: %.3f s\n", ticks, seconds);
    return 0;
}
