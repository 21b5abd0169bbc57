// Game controllers in the window backend, with SDL's virtual controllers
// standing in for pads and its dummy video driver for the display: what the
// pads do must come out of the one key stream the game reads.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/game_state.h"
#include "core/key_codes.h"
#include "match/match_loop.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sdl_platform.h"

namespace spaceduel {
namespace {

// A virtual game controller with every button and axis; its device index.
int AttachVirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    return SDL_JoystickAttachVirtualEx(&desc);
}

using Codes = std::vector<uint8_t>;

class SdlPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy window never has the keyboard; pads speak to it anyway.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        install_ = std::make_unique<PlatformInstall>(pc_);
        OpenScreen();
    }
    void TearDown() override {
        for (SDL_Joystick* j : opened_) SDL_JoystickClose(j);
        install_.reset();
    }

    // Plugs in a pad; returns its device index.
    int Plug() {
        const int index = AttachVirtualPad();
        EXPECT_GE(index, 0) << SDL_GetError();
        opened_.push_back(SDL_JoystickOpen(index));
        Read(50);  // the game's side takes it in
        return index;
    }
    SDL_Joystick* Pad(size_t n) { return opened_[n]; }

    // Every code the game could read within `ms`.
    Codes Read(int ms) {
        Codes codes;
        const Nanos until = HostNow() + ms * kNanosPerMs;
        while (HostNow() < until) {
            if (pc_.KeyWaiting()) codes.push_back(pc_.WaitKey());
        }
        return codes;
    }
    Codes Press(size_t pad, SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(Pad(pad), button, 1);
        const Codes codes = Read(60);
        SDL_JoystickSetVirtualButton(Pad(pad), button, 0);
        Read(20);
        return codes;
    }

    SdlPlatform pc_;
    std::unique_ptr<PlatformInstall> install_;
    std::vector<SDL_Joystick*> opened_;
};

// How many times `code` comes in `codes`.
int Count(const Codes& codes, uint8_t code) {
    int n = 0;
    for (uint8_t c : codes) n += c == code;
    return n;
}

TEST_F(SdlPadsTest, TwoPadsPlayTheirPlayersHeldButtonsRepeatAndAPadPulledOutStops) {
    Plug();
    Plug();
    // The first pad plays player 1, the second player 2.
    EXPECT_EQ(Press(0, SDL_CONTROLLER_BUTTON_A), Codes{kEnter});
    EXPECT_EQ(Press(1, SDL_CONTROLLER_BUTTON_A), Codes{kSpace});
    EXPECT_EQ(Press(0, SDL_CONTROLLER_BUTTON_DPAD_UP), (Codes{kExtendedPrefix, kScanUp}));
    EXPECT_EQ(Press(1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), Codes{'e'});
    EXPECT_EQ(Press(1, SDL_CONTROLLER_BUTTON_START), Codes{kEsc});
    SDL_JoystickSetVirtualAxis(Pad(1), SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(Read(60), Codes{'a'});
    SDL_JoystickSetVirtualAxis(Pad(1), SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_TRUE(Read(60).empty());

    // Both hold a button: each repeats on its own, 10.9 times a second
    // after half a second.
    SDL_JoystickSetVirtualButton(Pad(0), SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(Pad(1), SDL_CONTROLLER_BUTTON_X, 1);
    const Codes held = Read(1200);
    EXPECT_GE(Count(held, kScanHome), 6) << "player 1's left weapon";
    EXPECT_LE(Count(held, kScanHome), 9);
    EXPECT_GE(Count(held, 'c'), 6) << "player 2's special 1";
    EXPECT_LE(Count(held, 'c'), 9);

    // Player 1's pad is pulled out with its button held: only player 2's
    // button goes on.
    SDL_JoystickClose(Pad(0));
    opened_.erase(opened_.begin());
    SDL_JoystickDetachVirtual(0);
    const Codes after = Read(500);
    EXPECT_EQ(Count(after, kScanHome), 0);
    EXPECT_GE(Count(after, 'c'), 4);
    SDL_JoystickSetVirtualButton(Pad(0), SDL_CONTROLLER_BUTTON_X, 0);
    Read(50);

    // Plugged in again, it plays player 1 again.
    Plug();
    EXPECT_EQ(Press(1, SDL_CONTROLLER_BUTTON_A), Codes{kEnter});
    EXPECT_EQ(Press(0, SDL_CONTROLLER_BUTTON_A), Codes{kSpace});
}

// A pad's button pressed for a moment, from outside the game's thread.
void Tap(SDL_Joystick* pad, SDL_GameControllerButton button) {
    using namespace std::chrono_literals;
    SDL_JoystickSetVirtualButton(pad, button, 1);
    std::this_thread::sleep_for(120ms);
    SDL_JoystickSetVirtualButton(pad, button, 0);
    std::this_thread::sleep_for(300ms);
}

// The whole game, both players on pads: both confirm their ship, both
// cursors to "Done", Start, one turn each in the duel; then player 2's pad
// is pulled out with its stick held, and the window is closed.
[[noreturn]] void PlayARoundOnPads() {
    using namespace std::chrono_literals;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The window's close ends the program through its end's steps.
    const AtProgramEnd report([] {
        std::fprintf(stderr, "player 1 heading %d, player 2 heading %d\n", game.Players[1].heading,
                     game.Players[2].heading);
    });
    SdlPlatform pc;
    PlatformInstall install(pc);
    std::thread hands([] {
        // The game opens its window first; the pads come then.
        while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
        SDL_Joystick* pads[2];
        for (SDL_Joystick*& pad : pads) {
            pad = SDL_JoystickOpen(AttachVirtualPad());
            std::this_thread::sleep_for(200ms);
        }
        Tap(pads[0], SDL_CONTROLLER_BUTTON_A);  // the selection screen
        Tap(pads[1], SDL_CONTROLLER_BUTTON_A);
        Tap(pads[0], SDL_CONTROLLER_BUTTON_DPAD_UP);  // the shop: both from 1 up to "Done"
        Tap(pads[1], SDL_CONTROLLER_BUTTON_DPAD_UP);
        Tap(pads[1], SDL_CONTROLLER_BUTTON_START);  // the controls screen: on to the duel
        Tap(pads[0], SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        Tap(pads[1], SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        SDL_JoystickSetVirtualAxis(pads[1], SDL_CONTROLLER_AXIS_LEFTX, -32768);
        std::this_thread::sleep_for(200ms);  // one turn, no repeat yet
        SDL_JoystickClose(pads[1]);
        SDL_JoystickDetachVirtual(1);
        std::this_thread::sleep_for(1000ms);  // a held stick would have turned it 6 times more
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    hands.detach();
    RunMatch();
    std::_Exit(3);  // the match never ends by itself
}

TEST(SdlPadsDeathTest, BothPlayersPlayARoundOnPads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Player 1 turned right once (90 - 15); player 2 left twice (270 + 30),
    // the second time by the stick, which stopped with its pad.
    EXPECT_EXIT(PlayARoundOnPads(), ::testing::ExitedWithCode(0), "player 1 heading 75, player 2 heading 300");
}

}  // namespace
}  // namespace spaceduel
