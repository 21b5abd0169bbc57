#pragma once
// The game on a PC of today, whatever shows it: the keyboard as a PC's BIOS
// delivered it and game controllers as more keys of the same players, the
// speaker, and the duel's poll loop kept to a fixed pace. Besides the game's
// keys the machine has its own: a pause (Pause, F9, or the port losing the
// keyboard) and the sound (F8). What shows it and hears it is a Port
// (port.h): the window, the page, or a test's fake.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/port.h"
#include "platform/pc/controls.h"
#include "platform/pc/pace_schedule.h"
#include "platform/pc/pad_seats.h"
#include "platform/pc/type_ahead.h"
#include "platform/pc/wait_chain.h"
#include "platform/pc/watch_playback.h"
#include "platform/platform.h"

namespace spaceduel {

// Whom the machine tells of what the player does outside the game.
struct MachineOptions {
    ActionKeys keys = DefaultKeys();              // the players' own keys
    ActionKeys padButtons = DefaultPadButtons();  // and pad buttons
    // A pause began (true) or ended here; and, while it lasts, a look at
    // the world outside every 50 ms (false ends the pause: the other
    // machine of a network duel went on).
    std::function<void(bool paused)> pauseChanged;
    std::function<bool()> whilePaused;
    // The duel's hit flashes shown only in a thin frame round the picture,
    // not over the whole of it.
    bool reducedFlashing = false;
};

class Machine : public Platform {
public:
    Machine(std::unique_ptr<Port> port, MachineOptions options);
    ~Machine() override;

    // From now on the game's keys come from a recording instead of the
    // players, at the pace they were played: duel keys at their polls, the
    // keys of the blocking screens after the pauses the player made, each
    // read from `keys` only when it is wanted. Esc ends the watching, Pause
    // pauses, Tab held runs it 8 times as fast. The run ends when the
    // recording is used up (and, when `endPoll` is known, the duel has
    // polled that far).
    //
    // A growing recording (a room's duel) is first played as fast as the
    // game runs, unseen and unheard, to a few seconds behind the latest of
    // it, then followed at its pace that far behind; the duel waits where
    // the recording has not come yet, and catches up again when it has
    // fallen far behind (a pause). It ends where the recording says, with
    // its line.
    void Watch(std::unique_ptr<WatchedKeys> keys, int64_t endPoll);
    // Catching up with a growing recording: nothing is shown or sounded.
    bool CatchingUp() const { return catchingUp_; }

    void OpenScreen() override;
    void CloseScreen() override;
    void SetBackdropColour(int c) override;
    int Backdrop() const { return backdrop_; }

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // The players' keys and pad buttons from now on; whatever is held is
    // let go.
    void UseKeys(const ActionKeys& keys, const ActionKeys& padButtons);
    // The keys typed so far and not read are forgotten.
    void DropTypedKeys() { typeAhead_.Clear(); }
    // Blocks until the next key or pad button goes down and says which it
    // was; it gives the game nothing. The machine's own keys (the pause,
    // F8) work meanwhile.
    Press NextPress();
    void SetReducedFlashing(bool on) { reducedFlashing_ = on; }

    // Pauses the whole machine until the next key (as the pause key does).
    void Pause();
    // A message laid over the picture, never part of it: 640 x 480, lit
    // where non-zero; empty takes it away.
    void SetMessage(std::vector<uint8_t> mask);
    // A short sign in words at the foot of the picture for a few seconds
    // (what became of a screenshot).
    void ShowNote(const std::string& text);
    // Words over `player`'s half of the selection screen while the game is
    // on it (the computer in that seat).
    void LabelSeat(int player, const std::string& text);

    // Timed work of a platform in front of the machine (a network duel's
    // look at the line), done every `period` through the duel's quiet
    // stretches without looking at the port's events: it is told how many
    // of the stretch's polls have passed by then, and true ends the stretch
    // there. Empty: none.
    void LookWhileQuiet(Nanos period, std::function<bool(int64_t passed)> look);

    // For the benchmark: how many times the duel's schedule started afresh,
    // and a frame put on the screen at once.
    int64_t PaceRestarts() const { return pace_.Restarts(); }
    void ShowFrameNow();

    // The run ends here (the window closed, the watching over): whoever
    // keeps the run's recording finishes it, then the program ends.
    [[noreturn]] void EndRun();

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;
    int64_t KnownQuietPolls(int64_t most) override;

    Port& port() { return *port_; }
    bool ScreenOpen() const { return open_; }

private:
    Nanos NextWake() const;
    // The time the duel's pace counts from at port time `now`: an effect
    // whose last waits returned at once still has that time to run, and the
    // pace's next sleep takes it in.
    Nanos PaceFrom(Nanos now) const { return std::max(now, waits_.Now(now)); }
    void RequireScreen();  // a screen that could not start ends the program here
    bool FrameChanged() const;
    bool KeyReady(int64_t poll);
    // Looks at the port's events, the controls' repeats and whatever is due.
    void Pump(Nanos now);
    // The same, unless the last look was less than `period` ago.
    void PumpEvery(Nanos now, Nanos period);
    void Handle(const PortEvent& e, Nanos now);
    void KeyDown(const PortEvent& e, Nanos now);
    void PadInput(const PortEvent& e, Nanos now, bool deliver);
    int PadPlayer(int pad) const;  // -1: a pad that plays nobody
    void QuitKey();
    uint8_t TypedKey();  // the type-ahead's next code for the game
    void SwitchSound(Nanos now);
    void SilenceSpeaker(Nanos now);
    void ExpireSign(Nanos now);  // and shows or takes away the signs due
    void SetOverlay();
    bool WatchedKeyDue(int64_t poll);
    uint8_t NextWatchedKey();
    [[noreturn]] void EndOfRecording();
    bool WatchOver(int64_t poll);
    // A growing recording: waits until the poll `poll` can be answered (a
    // key, or the recording gone past it, or its end), or, for a blocking
    // read (`poll` < 0), until a key or the end has come.
    void AwaitRecording(int64_t poll);
    bool RecordingAnswers(int64_t poll);
    int64_t WatchBehindMs();
    // Into and out of the headless run, as far behind as it is.
    void FollowRecording(Nanos now);
    void StopCatchingUp(Nanos now);
    void ShowDueFrame(Nanos now);
    void HoldFrame(Nanos now);
    void ShowLive(Nanos now);
    // What the screen is given for the game's picture and backdrop: with
    // reduced flashing, a backdrop colour other than black shows only in
    // the colour-0 pixels of a frame round the picture.
    const IndexedFrame& ShownFrame();
    int ShownBackdrop() const { return reducedFlashing_ ? 0 : backdrop_; }

    std::unique_ptr<Port> port_;
    MachineOptions options_;
    bool open_ = false;
    std::string openError_;
    int backdrop_ = 0;
    int committedBackdrop_ = 0;  // the backdrop of the frame last shown or held

    Controls controls_;
    PadSeats seats_;
    std::map<int, int> padPlayers_;  // the port's name of a pad -> its player, -1 for none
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
    Nanos signUntil_ = kNoSign;        // the speaker's sign shows until then
    std::vector<uint8_t> pauseWords_;  // under the paused sign, made at the first pause
    std::vector<uint8_t> note_;
    Nanos noteUntil_ = kNoSign;  // the note shows until then
    std::vector<uint8_t> seatLabels_;
    bool labelsShown_ = false;
    OverlayState overlay_;

    // A frame that must still reach the screen, held back until the display
    // takes the next one.
    std::vector<uint8_t> heldPixels_;
    RowVersions heldVersions_;
    int heldBackdrop_ = 0;
    bool holding_ = false;
    Nanos nextFrameAt_ = 0;

    bool watching_ = false;
    WatchPlayback playback_;
    bool growing_ = false;       // the recording is still being written
    bool catchingUp_ = false;    // and played unseen, unheard and unpaced
    int64_t quietBelow_ = 0;     // its polls known to be quiet, as last asked
    int64_t givenPoll_ = 0;      // the poll of the watched key last given
    int catchUpTone_ = 0;        // the tone the game would sound, for when the catching up ends

    Nanos quietLookPeriod_ = 0;
    std::function<bool(int64_t)> quietLook_;
    Nanos nextQuietLook_ = 0;

    bool reducedFlashing_ = false;
    IndexedFrame framed_;  // the picture with the flash's frame, while a flash shows
    bool choosing_ = false;       // NextPress is waiting: presses go to `presses_`, not the game
    std::vector<Press> presses_;
};

}  // namespace spaceduel
