// spaceduel: two players, one keyboard, one window.

#include <csignal>
#include <cstdlib>

#include "match/match_loop.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// The game keeps nothing between runs, so a break ends it at once, cleanly.
extern "C" void EndOnSignal(int) { std::_Exit(0); }

}  // namespace

int main() {
    std::signal(SIGINT, EndOnSignal);
    std::signal(SIGTERM, EndOnSignal);

    spaceduel::SdlPlatform pc;
    spaceduel::PlatformInstall install(pc);
    spaceduel::RunMatch();
    return 0;
}
