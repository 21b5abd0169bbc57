#pragma once
// The game on a real PC of today: an SDL2 window, the keyboard as a PC's
// BIOS delivered it, the speaker as a square wave through SDL audio, and
// the duel's poll loop kept to a fixed pace.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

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
    void SetBackdropColour(int c) override;

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // For the benchmark: how many times the duel's schedule started afresh,
    // and a frame put on the screen at once.
    int64_t PaceRestarts() const { return pace_.Restarts(); }
    void ShowFrameNow();

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;

private:
    void StartScreen();
    void RequireScreen();  // a screen that could not start ends the program here
    bool FrameChanged() const;
    void Pump(Nanos now, bool force);
    void HandleEvent(const SDL_Event& e, Nanos now);
    void HandleKeyDown(const SDL_KeyboardEvent& k, Nanos now);
    void PushKey(int hidUsage, Uint16 sdlMods);
    void Pause();
    void ShowDueFrame(Nanos now);
    void HoldFrame(Nanos now);
    void ShowLive(Nanos now);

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
