#pragma once
// The game on a real PC of today: an SDL2 window, the keyboard as a PC's
// BIOS delivered it and game controllers as more keys of the same players,
// the speaker as a square wave through SDL audio, and the duel's poll loop
// kept to a fixed pace. Besides the game's keys the window has its own: a
// pause (Pause, F9, or the window losing the keyboard), the sound (F8), full
// screen and a screenshot.

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/controls.h"
#include "platform/pc/pace_schedule.h"
#include "platform/pc/pad_seats.h"
#include "platform/pc/type_ahead.h"
#include "platform/pc/wait_chain.h"
#include "platform/pc/watch_playback.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/sdl_window.h"

namespace spaceduel {

// How the window starts and whom it tells of what the player does outside
// the game.
struct SdlOptions {
    int scale = 0;  // the window at this many times 640 x 480; 0: the largest that fits
    bool fullscreen = false;
    int volume = 100;  // the speaker's loudness, 0..100
    ActionKeys keys = DefaultKeys();              // the players' own keys
    ActionKeys padButtons = DefaultPadButtons();  // and pad buttons
    std::function<void(bool fullscreen)> fullscreenChanged;  // F11 or Alt+Enter
    // F12: the picture as palette indices, and the backdrop colour in force.
    std::function<void(const std::vector<uint8_t>& pixels, int backdrop)> screenshot;
    // A pause began (true) or ended here; and, while it lasts, a look at
    // the world outside every 50 ms (false ends the pause: the other
    // machine of a network duel went on).
    std::function<void(bool paused)> pauseChanged;
    std::function<bool()> whilePaused;
};

class SdlPlatform : public Platform {
public:
    explicit SdlPlatform(SdlOptions options = {});
    ~SdlPlatform() override;

    // From now on the game's keys come from a recording instead of the
    // keyboard, at the pace they were played: duel keys at their polls, the
    // keys of the blocking screens after the pauses the player made. Esc
    // ends the watching, Pause pauses, Tab held runs it 8 times as fast. The
    // program ends when the recording is used up (and, when `endPoll` is
    // known, the duel has polled that far).
    void Watch(std::vector<WatchedKey> keys, int64_t endPoll);

    void OpenScreen() override;
    void CloseScreen() override;
    void SetBackdropColour(int c) override;

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // Pauses the whole machine until the next key (as the pause key does).
    void Pause();
    // A message laid over the picture, never part of it: 640 x 480, lit
    // where non-zero; empty takes it away.
    void SetMessage(std::vector<uint8_t> mask);

    // For the benchmark: how many times the duel's schedule started afresh,
    // whether the speaker's device rests, and a frame put on the screen at
    // once.
    int64_t PaceRestarts() const { return pace_.Restarts(); }
    bool SpeakerResting() const { return speaker_.Resting(); }
    void ShowFrameNow();

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;

private:
    void StartScreen();
    Nanos NextWake() const;
    // The time the duel's pace counts from at host time `now`: an effect
    // whose last waits returned at once still has that time to run, and the
    // pace's next sleep takes it in.
    Nanos PaceFrom(Nanos now) const { return std::max(now, waits_.Now(now)); }
    void RequireScreen();  // a screen that could not start ends the program here
    bool FrameChanged() const;
    [[noreturn]] void EndRun();
    // Looks at the window's events, the controls' repeats and whatever is due.
    void Pump(Nanos now);
    // The same, unless the last look was less than `period` ago.
    void PumpEvery(Nanos now, Nanos period);
    void HandleEvent(const SDL_Event& e, Nanos now);
    void HandleKeyDown(const SDL_KeyboardEvent& k, Nanos now);
    void PadPlugged(int deviceIndex);
    void PadPulled(SDL_JoystickID id);
    int PadPlayer(SDL_JoystickID id) const;  // -1: a pad that plays nobody
    void PadEvent(const SDL_Event& e, Nanos now, bool deliver);
    bool WindowKey(const SDL_Keysym& k, Nanos now);
    void SilenceSpeaker(Nanos now);
    void ExpireSign(Nanos now);
    void SaveScreenshot();
    bool WatchedKeyDue(int64_t poll);
    uint8_t NextWatchedKey();
    [[noreturn]] void EndOfRecording();
    void ShowDueFrame(Nanos now);
    void HoldFrame(Nanos now);
    void ShowLive(Nanos now);

    int backdrop_ = 0;
    int committedBackdrop_ = 0;  // the backdrop of the frame last shown or held

    SdlOptions options_;
    std::unique_ptr<SdlWindow> window_;
    std::string startError_;
    bool videoStarted_ = false;
    SdlSpeaker speaker_;

    Controls controls_;
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        int player;  // 0 or 1, -1 for none
    };
    std::vector<Pad> pads_;
    PadSeats seats_;
    TypeAhead typeAhead_;
    PaceSchedule pace_;
    int64_t unclockedPolls_ = 0;
    Nanos lastPump_ = -kNanosPerSecond;
    Nanos pausedTotal_ = 0;  // time spent frozen by a pause
    WaitChain waits_;
    bool paused_ = false;
    bool soundOff_ = false;       // F8
    bool speakerSilent_ = false;  // as last told to the speaker
    static constexpr Nanos kNoSign = INT64_MAX;
    Nanos signUntil_ = kNoSign;  // the speaker's sign shows until then
    std::vector<uint8_t> message_;  // SetMessage's

    // A frame that must still reach the screen, held back until the display
    // takes the next one.
    std::vector<uint8_t> heldPixels_;
    RowVersions heldVersions_;
    int heldBackdrop_ = 0;
    bool holding_ = false;
    Nanos nextFrameAt_ = 0;

    // Watching a recording.
    bool watching_ = false;
    WatchPlayback playback_;
};

}  // namespace spaceduel
