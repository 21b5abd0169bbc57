#pragma once
// The game's window: 640 x 480 logical pixels at a whole scale, letterboxed,
// nearest-neighbour, with the 16 colours as an 8-bit palette whose entry 0 is
// the backdrop colour.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/indexed_frame.h"
#include "platform/pc/device_clock.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_overlay.h"

namespace spaceduel {

class SdlWindow {
public:
    // The window at `scale` times 640 x 480 (0: the largest whole scale that
    // fits the desktop) showing `icon`, or nullptr with the reason in `error`.
    static std::unique_ptr<SdlWindow> Open(int scale, bool fullscreen, const WindowIcon& icon, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Puts a frame of palette indices on the screen, colour 0 as `backdrop`;
    // `versions` are the frame's counts of changes to its rows, so that rows
    // not drawn over since they were last shown are not even compared.
    void Show(const uint8_t* pixels, const RowVersions& versions, int backdrop);
    // The last frame again, after the window was uncovered or resized.
    void Repaint();
    // Lays `state` over the picture from now on (OverlayState{}: nothing).
    void SetOverlay(const OverlayState& state);
    const OverlayState& Overlay() const { return overlayState_; }
    void ToggleFullscreen();
    bool Fullscreen() const;
    // The display's refresh period: no frame is shown more often.
    Nanos FramePeriod() const { return framePeriod_; }
    // Xlib's display the window is on; nullptr where it is not on X.
    void* X11Display() const;

private:
    SdlWindow() = default;
    void ReadFramePeriod();
    // Sends parts of the picture, in logical pixels, to the window.
    void Send(std::vector<SDL_Rect> areas);
    // The same straight into a window of 32-bit pixels: each palette index
    // through a table of the window's 16 colours, made once for all the
    // areas, each row made once at the window's scale and copied down.
    // False, with nothing sent, where the window is not so.
    bool SendDirect(SDL_Surface* surface, const std::vector<SDL_Rect>& areas, int scale, int offsetX, int offsetY);

    SDL_Window* window_ = nullptr;
    SDL_Surface* indexed_ = nullptr;  // 8-bit, with the palette
    SDL_Surface* rgb_ = nullptr;      // the same in the window's pixel format
    SDL_Surface* overlay_ = nullptr;  // 32-bit with alpha, laid over rgb_
    OverlayState overlayState_;
    SDL_Rect overlayArea_{0, 0, 0, 0};
    int backdrop_ = 0;
    RowVersions shownVersions_;  // the counts of the rows indexed_ holds
    Nanos framePeriod_ = kNanosPerSecond / 60;
};

}  // namespace spaceduel
