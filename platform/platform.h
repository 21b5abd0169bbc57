#pragma once
// The one door from the game to the outside world: graphics, keyboard,
// speaker, waits, the random generator and the real maths. A backend (the
// SDL2 window, or the headless frame used by tests and the replay tool)
// implements the device operations; the random generator and the maths are
// written once here so every backend draws exactly the same numbers.

#include <cstdint>

namespace spaceduel {

class Platform {
public:
    virtual ~Platform() = default;

    // Graphics: 640 x 480, 16 palette colours, origin top left, y downwards.
    // Everything is one pixel wide, solid, overwrites and is clipped.
    virtual void OpenScreen() = 0;
    virtual void CloseScreen() = 0;
    virtual void ClearScreen() = 0;  // every pixel colour 0, pen at (0, 0)
    virtual void SetDrawColour(int c) = 0;
    virtual void SetFillColour(int c) = 0;
    virtual void FillBox(int x1, int y1, int x2, int y2) = 0;  // corners in either order
    virtual void DrawBox(int x1, int y1, int x2, int y2) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;  // both end pixels
    virtual void MovePen(int x, int y) = 0;
    virtual void DrawPenLine(int x, int y) = 0;  // from the pen, then the pen moves
    virtual int PenX() const = 0;
    virtual int PenY() const = 0;
    virtual void DrawCircle(int x, int y, int r) = 0;
    virtual void SetPixel(int x, int y, int c) = 0;  // draw colour unchanged
    virtual void SetBackdropColour(int c) = 0;       // recolours every colour-0 pixel

    // Keyboard: 8-bit codes; an extended key is 0 then its scan code.
    virtual bool KeyWaiting() = 0;
    virtual uint8_t WaitKey() = 0;

    // Speaker and waits. ToneOn of 18 Hz or less changes nothing.
    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    virtual void WaitMs(int ms) = 0;

    // The run's one random generator: seed 0 at start, never reseeded.
    // Returns 0..n-1 for n from 1 to 65535.
    int Random(int n);
    uint32_t RandomSeed() const { return randomSeed_; }

    // Real maths, shared by all backends.
    static double DegreesToRadians(int degrees);
    static double Sin(double radians);
    static double Cos(double radians);
    static int Round(double value);  // nearest, halves away from zero

private:
    uint32_t randomSeed_ = 0;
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
