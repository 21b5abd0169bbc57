#pragma once
// The one door from the game to the outside world. The game draws its
// picture itself, into Screen(); a platform shows that picture, recolours
// palette entry 0, hands over keys, sounds the tone and waits. Everything
// else (drawing, the random generator, the maths) is the game's own, so
// every platform runs the very same run.
//
// What a platform provides:
//   OpenScreen        the window or device is ready to show Screen() (a
//                     platform that cannot show it ends the program with
//                     status 1 and one line)
//   CloseScreen       done showing
//   SetBackdropColour every colour-0 pixel shows palette colour c from now on
//                     (the duel's hit flashes); 0 is black again
//   KeyWaiting        whether WaitKey would answer at once; the duel's one
//                     look at the keyboard per poll, so it must be cheap
//   WaitKey           the next 8-bit code, blocking; an extended key is 0
//                     and then its scan code
//   ToneOn, ToneOff   the speaker; a tone of 18 Hz or less changes nothing
//   WaitMs            time passes; what was drawn shows meanwhile

#include <cstdint>

namespace spaceduel {

class Platform {
public:
    virtual ~Platform() = default;

    virtual void OpenScreen() = 0;
    virtual void CloseScreen() = 0;
    virtual void SetBackdropColour(int c) = 0;

    virtual bool KeyWaiting() = 0;
    virtual uint8_t WaitKey() = 0;

    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    virtual void WaitMs(int ms) = 0;
};

// The platform the game is running on. Exactly one is installed at a time;
// tests and the replay tool install a fresh one for every run.
Platform& platform();

class PlatformInstall {
public:
    explicit PlatformInstall(Platform& p);
    ~PlatformInstall();
    PlatformInstall(const PlatformInstall&) = delete;
    PlatformInstall& operator=(const PlatformInstall&) = delete;

private:
    Platform* previous_;
};

}  // namespace spaceduel
