// spaceduel-text-reference OUT.png X Y TEXT: the whole screen as the game
// draws TEXT in white at (X, Y) on black, for comparing with a screenshot.

#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless_platform.h"
#include "platform/screen.h"
#include "text/stroke_font.h"
#include "tools/run_outputs.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: spaceduel-text-reference OUT.png X Y TEXT\n");
        return 2;
    }
    spaceduel::HeadlessPlatform pf;
    spaceduel::PlatformInstall install(pf);
    spaceduel::OpenScreen();
    spaceduel::Screen().SetDrawColour(15);
    spaceduel::DrawText(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    return spaceduel::WriteScreenPng(pf, argv[1]) ? 0 : 1;
}
