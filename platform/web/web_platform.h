#pragma once
// The game in a browser page: the picture in the page's canvas, the
// keyboard by the DOM's physical key codes through the PC's key table and
// typematic, the speaker through WebAudio, and the duel's polls kept to the
// same pace as on the desktop. The game runs inside the page's one thread
// and hands it back (asyncify) at least every 16 ms, so the page stays
// alive: keys arrive, frames are painted, sounds are scheduled.
//
// Besides the game's keys the page has its own, as the window does: a
// pause (Pause, F9, or the tab hidden), the sound (F8), full screen (F11,
// the page's own), and F10 or the page's button for Ctrl-Q, which some
// browsers keep for themselves.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/pc/controls.h"
#include "platform/pc/pace_schedule.h"
#include "platform/pc/pad_seats.h"
#include "platform/pc/type_ahead.h"
#include "platform/pc/watch_playback.h"
#include "platform/platform.h"
#include "platform/web/page_calls.h"

namespace spaceduel {

class WebPlatform : public Platform {
public:
    WebPlatform();

    // From now on the game's keys come from a recording instead of the
    // keyboard, at the pace they were played: duel keys at their polls, the
    // keys of the blocking screens after the pauses the player made. Esc
    // ends the watching, Tab held runs it 8 times as fast; the run ends when
    // the recording is used up (and, when `endPoll` is known, the duel has
    // polled that far).
    void Watch(std::vector<WatchedKey> keys, int64_t endPoll);

    // The game is over: its last picture is shown, and the page told.
    void Finish();

    void OpenScreen() override;
    void CloseScreen() override;
    void SetBackdropColour(int c) override { backdrop_ = c & 15; }

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;

private:
    void Pump(Nanos now, bool force);
    void HandleEvents(Nanos now);
    // A pad's event; its codes go to the game only when `deliver` (a pause
    // keeps track of the pads and gives the game nothing). True for a press.
    bool PadEvent(const PageEvent& e, Nanos now, bool deliver);
    void Present(Nanos now, bool force);
    void Rest(Nanos until);  // lets the page run until then, or until a key
    void Pause();
    void ShowSigns();
    [[noreturn]] void EndRun();
    bool WatchedKeyDue(int64_t poll);
    uint8_t NextWatchedKey();

    int backdrop_ = 0;
    int shownBackdrop_ = 0;
    std::vector<uint32_t> rgba_;  // the frame as the canvas takes it
    bool open_ = false;

    Controls controls_;
    PadSeats seats_;
    std::map<int, int> padPlayers_;  // the browser's place of a pad -> its player, -1 for none
    TypeAhead typeAhead_;
    PaceSchedule pace_;
    int64_t unclockedPolls_ = 0;
    Nanos nextPump_ = 0;
    Nanos lastYield_ = 0;
    Nanos nextFrameAt_ = 0;
    Nanos pausedTotal_ = 0;  // time spent frozen by a pause
    bool paused_ = false;
    bool soundOff_ = false;  // F8
    Nanos signUntil_ = 0;    // the speaker's sign shows until then

    bool watching_ = false;
    WatchPlayback playback_;
};

}  // namespace spaceduel
