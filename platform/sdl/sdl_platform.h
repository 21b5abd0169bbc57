#pragma once
// The game on a real PC of today: an SDL2 window, the keyboard as a PC's
// BIOS delivered it, the speaker as a square wave through SDL audio, and
// the duel's poll loop kept to a fixed pace.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/indexed_frame.h"
#include "platform/pc/pace_schedule.h"
#include "platform/pc/type_ahead.h"
#include "platform/pc/typematic.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/sdl_window.h"

namespace spaceduel {

class SdlPlatform : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;

    void OpenScreen() override;
    void CloseScreen() override;
    void ClearScreen() override;
    void SetDrawColour(int c) override;
    void SetFillColour(int c) override;
    void FillBox(int x1, int y1, int x2, int y2) override;
    void DrawBox(int x1, int y1, int x2, int y2) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void MovePen(int x, int y) override;
    void DrawPenLine(int x, int y) override;
    int PenX() const override { return frame_.PenX(); }
    int PenY() const override { return frame_.PenY(); }
    void DrawCircle(int x, int y, int r) override;
    void SetPixel(int x, int y, int c) override;
    void SetBackdropColour(int c) override;

    bool KeyWaiting() override;
    uint8_t WaitKey() override;

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // For the benchmark: how many times the duel's schedule started afresh,
    // and a frame put on the screen at once.
    int64_t PaceRestarts() const { return pace_.Restarts(); }
    void ShowFrameNow();

private:
    void RequireScreen();  // a screen that could not start ends the program here
    bool FrameChanged() const { return frame_.Changed() || backdrop_ != committedBackdrop_; }
    void Pump(Nanos now, bool force);
    void HandleEvent(const SDL_Event& e, Nanos now);
    void HandleKeyDown(const SDL_KeyboardEvent& k, Nanos now);
    void PushKey(int hidUsage, Uint16 sdlMods);
    void Pause();
    void ShowDueFrame(Nanos now);
    void HoldFrame(Nanos now);
    void ShowLive(Nanos now);

    IndexedFrame frame_;
    int backdrop_ = 0;
    int committedBackdrop_ = 0;  // the backdrop of the frame last shown or held

    std::unique_ptr<SdlWindow> window_;
    std::string startError_;
    bool videoStarted_ = false;
    SdlSpeaker speaker_;

    Typematic typematic_;
    TypeAhead typeAhead_;
    PaceSchedule pace_;
    int64_t unclockedPolls_ = 0;
    Nanos nextPump_ = 0;
    Nanos pausedTotal_ = 0;  // time spent frozen by the Pause key

    // A frame that must still reach the screen, held back until the display
    // takes the next one.
    std::vector<uint8_t> heldPixels_;
    int heldBackdrop_ = 0;
    bool holding_ = false;
    Nanos nextFrameAt_ = 0;
};

}  // namespace spaceduel
