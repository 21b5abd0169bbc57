#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "text/text_mask.h"

namespace spaceduel {

namespace {

// Behind the schedule by more than this, the loop was busy with an effect
// (sounds, a flash): the duel goes on from now instead of racing to catch up.
constexpr Nanos kPaceRestartBehind = 5 * kNanosPerMs;
// The clock is read every so many polls (178 us of the duel), not at every
// one: a poll is then little more than the buffer test it was on a PC.
constexpr int64_t kPollsPerClockRead = 16;
static_assert(kPollsPerClockRead % WatchPlayback::kSpeedUp == 0);
// How often the poll loop looks at the port's events.
constexpr Nanos kPumpPeriod = 4 * kNanosPerMs;
// How often an effect's waits do: about a display frame. The game reads no
// key before the effect is over, and a frame the effect owes the display is
// shown when it falls due all the same.
constexpr Nanos kWaitPumpPeriod = 16 * kNanosPerMs;
// A wait at least this long sleeps in Await; a shorter one costs less slept
// through, with a look at the events when it wakes.
constexpr Nanos kAwaitLeast = 50 * kNanosPerMs;
// A blocking read looks at the time at least this often.
constexpr Nanos kLongestAwait = 1000 * kNanosPerMs;
// A pause looks at the world outside this often.
constexpr Nanos kPauseLook = 50 * kNanosPerMs;
// The speaker's sign stays this long after the sound was switched.
constexpr Nanos kSoundSignShown = 1500 * kNanosPerMs;
// A note stays this long.
constexpr Nanos kNoteShown = 4000 * kNanosPerMs;
// Where the signs in words stand: the pause's under its bars, a note at the
// foot of the picture, a seat's label below its half's texts.
constexpr int kPauseWordsY = 286;
constexpr int kNoteY = 462;
constexpr int kSeatLabelY = 70;
// The last picture of a watched recording stays this long before the end.
constexpr Nanos kWatchLastPicture = 1500 * kNanosPerMs;
// A growing recording is followed this far behind its latest, so that the
// keys still on their way do not hold the picture; once twice as far
// behind, it catches up again.
constexpr int64_t kWatchBehindMs = 3000;
// While catching up, the port's events are looked at this often.
constexpr Nanos kCatchUpPumpPeriod = 50 * kNanosPerMs;
// How long a wait for more of a growing recording sleeps at a time.
constexpr Nanos kRecordingLook = 10 * kNanosPerMs;
// How wide the frame is that shows a flash with reduced flashing.
constexpr int kFlashFrameWidth = 4;

// The keys of the machine itself, which the game never sees: Pause, and F9
// for keyboards without one; F8 switches the sound; Esc and Tab steer a
// watched recording.
constexpr int kUsageEsc = 41;
constexpr int kUsageTab = 43;
constexpr int kUsageF8 = 65;
constexpr int kUsageF9 = 66;
bool IsPauseKey(int usage) { return usage == usage::kPause || usage == kUsageF9; }

bool IsQuit(const KeyCodes& codes) { return codes.count == 1 && codes.code[0] == kCtrlQ; }

// Only the duel reads Ctrl-Q; on every other screen (the selection, the
// shop, the controls, the settlement and the wait after it, a network
// duel's waits) it is the machine's way out, as closing the window is.
bool QuitIsTheGames() { return game.runStatus.phase == Phase::Battle; }

// Whole milliseconds from `now` to `until`, rounded up, within 1..1000.
Nanos WholeMsUpTo(Nanos now, Nanos until) {
    if (until == Port::kNever) return kLongestAwait;
    return std::clamp<Nanos>((until - now + kNanosPerMs - 1) / kNanosPerMs, 1, kLongestAwait / kNanosPerMs) *
           kNanosPerMs;
}

}  // namespace

Machine::Machine(std::unique_ptr<Port> port, MachineOptions options)
    : port_(std::move(port)),
      options_(std::move(options)),
      controls_(KeyMap(options_.keys), options_.padButtons),
      pace_(kDuelPollsPerSecond, port_->ShortestSleep(), kPaceRestartBehind),
      reducedFlashing_(options_.reducedFlashing) {}

Machine::~Machine() {
    if (open_) CloseScreen();
}

// The window closed or the watching is over: the port says its last, and
// the program's end keeps what must be kept (the run's recording).
void Machine::EndRun() {
    port_->RunOver();
    EndProgram(0);
}

// ---- screen -----------------------------------------------------------

// A screen that cannot start ends the program here, before the game has
// drawn anything or read a key.
void Machine::OpenScreen() {
    backdrop_ = 0;
    if (!open_) {
        open_ = port_->Open(openError_);
        if (open_) {
            Screen().MarkSeen();
            committedBackdrop_ = 0;
            holding_ = false;
            nextFrameAt_ = port_->Now();
        }
    }
    RequireScreen();
}

// The run is over: what it must keep (its recording) is kept before the
// port goes down, so nothing the window system does on its way can lose it.
void Machine::CloseScreen() {
    RunProgramEnd();
    if (open_) port_->Close();
    open_ = false;
    openError_ = "the screen is closed";
}

void Machine::RequireScreen() {
    if (open_) return;
    std::string line = openError_.empty() ? "the screen is not open" : openError_;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "spaceduel: %s\n", line.c_str());
    std::fflush(stderr);
    EndProgram(1);
}

void Machine::SetBackdropColour(int c) {
    RequireScreen();
    backdrop_ = c & 15;  // palette entry 0 at the next present, whatever the picture
}

// ---- presenting -------------------------------------------------------

bool Machine::FrameChanged() const { return Screen().Changed() || backdrop_ != committedBackdrop_; }

const IndexedFrame& Machine::ShownFrame() {
    if (!reducedFlashing_ || backdrop_ == 0) return Screen();
    framed_ = Screen();
    const uint8_t colour = static_cast<uint8_t>(backdrop_);
    for (int y = 0; y < kScreenHeight; ++y) {
        const bool band = y < kFlashFrameWidth || y >= kScreenHeight - kFlashFrameWidth;
        for (int x = 0; x < kScreenWidth; ++x) {
            if (!band && x == kFlashFrameWidth) x = kScreenWidth - kFlashFrameWidth;
            if (framed_.PixelAt(x, y) == 0) framed_.SetPixel(x, y, colour);
        }
    }
    return framed_;
}

void Machine::ShowLive(Nanos now) {
    const IndexedFrame& shown = ShownFrame();
    port_->Show(shown.Pixels().data(), shown.Versions(), ShownBackdrop());
    Screen().MarkSeen();
    committedBackdrop_ = backdrop_;
    nextFrameAt_ = now + port_->FramePeriod();
}

void Machine::ShowFrameNow() {
    RequireScreen();
    ShowLive(port_->Now());
}

// Shows what the display is owed, when it is ready for another frame.
void Machine::ShowDueFrame(Nanos now) {
    if (now < nextFrameAt_ || catchingUp_) return;
    if (holding_) {
        port_->Show(heldPixels_.data(), heldVersions_, heldBackdrop_);
        holding_ = false;
        nextFrameAt_ = now + port_->FramePeriod();
    } else if (FrameChanged()) {
        ShowLive(now);
    }
}

// The picture as it is now must reach the screen, even if the game changes
// it again sooner than the display takes a frame: a 10 ms flash is seen.
void Machine::HoldFrame(Nanos now) {
    if (!FrameChanged() || catchingUp_) return;
    if (holding_) {
        // The display still owes an older frame: wait its turn, at most one
        // display frame.
        port_->Sleep(nextFrameAt_ - now);
        now = port_->Now();
        ShowDueFrame(now);
    }
    if (now >= nextFrameAt_) {
        ShowLive(now);
        return;
    }
    const IndexedFrame& shown = ShownFrame();
    heldPixels_ = shown.Pixels();
    heldVersions_ = shown.Versions();
    heldBackdrop_ = ShownBackdrop();
    holding_ = true;
    Screen().MarkSeen();
    committedBackdrop_ = backdrop_;
}

// ---- events -------------------------------------------------------------

void Machine::PumpEvery(Nanos now, Nanos period) {
    if (now >= lastPump_ + period) Pump(now);
}

void Machine::Pump(Nanos now) {
    lastPump_ = now;
    port_->Gather();
    PortEvent e;
    while (port_->NextEvent(e)) Handle(e, now);
    now = port_->Now();
    for (KeyCodes key : controls_.Due(now, port_->HeldModifiers()))
        typeAhead_.Push(key);  // a full buffer drops the key
    ExpireSign(now);
    port_->Chores(now);
    ShowDueFrame(now);
}

void Machine::Handle(const PortEvent& e, Nanos now) {
    switch (e.kind) {
        case PortEvent::Closed: EndRun();
        case PortEvent::Away:
            controls_.ReleaseAll();  // their key-ups go elsewhere now
            if (!paused_) Pause();
            break;
        case PortEvent::KeysGone: controls_.ReleaseAll(); break;
        case PortEvent::Quit: QuitKey(); break;
        case PortEvent::KeyDown: KeyDown(e, now); break;
        case PortEvent::KeyUp:
            if (e.usage == kUsageTab && watching_) playback_.SetFast(false, now);
            controls_.KeyUp(e.usage);
            break;
        case PortEvent::PadPlugged: padPlayers_[e.pad] = seats_.Connect(e.identity); break;
        case PortEvent::PadPulled:
            if (const auto seat = padPlayers_.find(e.pad); seat != padPlayers_.end()) {
                controls_.PadGone(seat->second);
                seats_.Disconnect(seat->second);
                padPlayers_.erase(seat);
            }
            break;
        case PortEvent::PadDown:
        case PortEvent::PadUp:
        case PortEvent::PadMoved: PadInput(e, now, true); break;
    }
}

void Machine::KeyDown(const PortEvent& e, Nanos now) {
    if (IsPauseKey(e.usage)) {
        Pause();
        return;
    }
    if (e.usage == kUsageF8) {
        SwitchSound(now);
        return;
    }
    if (choosing_) {
        if (e.usage < usage::kLeftCtrl || e.usage > usage::kRightGui)
            presses_.push_back({.pad = false, .player = -1, .key = e.usage, .cancel = e.usage == kUsageEsc});
        return;
    }
    if (watching_) {
        // The keyboard only steers the watching; the game's keys come from
        // the recording.
        if (e.usage == kUsageEsc || IsQuit(TranslateKey(KeyForPress(e.usage, e.label), e.mods))) EndRun();
        if (e.usage == kUsageTab) playback_.SetFast(true, now);
        return;
    }
    const KeyCodes codes = controls_.KeyDown(e.usage, e.label, e.mods, now);
    if (IsQuit(codes)) {
        QuitKey();
        return;
    }
    if (codes.count > 0) typeAhead_.Push(codes);  // a full buffer drops the key
}

// Ctrl-Q, or the port's own way to it: the game's quit in the duel, the end
// of the run anywhere else and of a watching.
void Machine::QuitKey() {
    if (watching_ || !QuitIsTheGames()) EndRun();
    typeAhead_.Push(KeyCodes::Plain(kCtrlQ));
}

// ---- pads -----------------------------------------------------------------

int Machine::PadPlayer(int pad) const {
    const auto seat = padPlayers_.find(pad);
    return seat == padPlayers_.end() ? -1 : seat->second;
}

// A pad's button or axis; its codes go to the game only when `deliver`
// (a pause keeps track of the pads and gives the game nothing).
void Machine::PadInput(const PortEvent& e, Nanos now, bool deliver) {
    if (watching_) return;  // the game's keys come from the recording alone
    const int player = PadPlayer(e.pad);
    if (choosing_) {
        if (e.kind == PortEvent::PadDown) {
            const bool cancel = e.button == PadButton::Start || e.button == PadButton::Back;
            presses_.push_back({.pad = true, .player = player, .key = static_cast<int>(e.button), .cancel = cancel});
        }
        return;
    }
    KeyCodes codes;
    switch (e.kind) {
        case PortEvent::PadDown: codes = controls_.PadDown(player, e.button, now); break;
        case PortEvent::PadUp: controls_.PadUp(player, e.button); break;
        case PortEvent::PadMoved: codes = controls_.PadMoved(player, e.axis, e.value, now); break;
        default: break;
    }
    if (deliver && codes.count > 0) typeAhead_.Push(codes);  // a full buffer drops the key
}

// ---- sound, signs and the pause ---------------------------------------------

void Machine::SetOverlay() {
    if (!open_) return;
    std::vector<uint8_t> signs;
    if (paused_) signs = pauseWords_;
    if (noteUntil_ != kNoSign) signs = MaskUnion(std::move(signs), note_);
    if (labelsShown_) signs = MaskUnion(std::move(signs), seatLabels_);
    if (catchingUp_) signs = MaskUnion(std::move(signs), TextMask(kScreenWidth / 2, kPauseWordsY, "catching up"));
    overlay_.signs = std::move(signs);
    port_->SetOverlay(overlay_);
}

void Machine::ShowNote(const std::string& text) {
    note_ = TextMask(kScreenWidth / 2, kNoteY, text);
    noteUntil_ = port_->Now() + kNoteShown;
    SetOverlay();
}

void Machine::LabelSeat(int player, const std::string& text) {
    seatLabels_ = MaskUnion(std::move(seatLabels_), TextMask(player == 1 ? 480 : 160, kSeatLabelY, text));
}

void Machine::SwitchSound(Nanos now) {
    soundOff_ = !soundOff_;
    SilenceSpeaker(now);
    signUntil_ = now + kSoundSignShown;
    overlay_.sound = soundOff_ ? SoundSign::Off : SoundSign::On;
    SetOverlay();
}

// The speaker is silent while the sound is off or the machine is paused.
void Machine::SilenceSpeaker(Nanos now) {
    const bool silent = soundOff_ || paused_;
    if (silent == speakerSilent_) return;
    speakerSilent_ = silent;
    port_->Speak(now, silent ? SpeakerChange::What::Mute : SpeakerChange::What::Unmute);
}

// The speaker's sign and a note go once they have been seen for a while;
// the seats' labels stand while the game is on the selection screen.
void Machine::ExpireSign(Nanos now) {
    bool changed = false;
    if (signUntil_ != kNoSign && now >= signUntil_) {
        signUntil_ = kNoSign;
        overlay_.sound = SoundSign::None;
        changed = true;
    }
    if (noteUntil_ != kNoSign && now >= noteUntil_) {
        noteUntil_ = kNoSign;
        changed = true;
    }
    const bool labels = !seatLabels_.empty() && game.runStatus.phase == Phase::Selection;
    if (labels != labelsShown_) {
        labelsShown_ = labels;
        changed = true;
    }
    if (changed) SetOverlay();
}

// A pause key, or the port losing the keyboard, stops the whole machine
// until the next key press or pad button, which is swallowed (F8 does its
// work meanwhile, and so do the port's own keys); the port says so over the
// picture. The game sees nothing of it: afterwards the tone, the waits and
// the duel's pace go on from where they stood.
void Machine::Pause() {
    const Nanos start = port_->Now();
    paused_ = true;
    playback_.Clock(start);
    SilenceSpeaker(start);
    holding_ = false;
    if (open_ && FrameChanged()) ShowLive(start);
    if (pauseWords_.empty()) pauseWords_ = TextMask(kScreenWidth / 2, kPauseWordsY, "paused: press a key");
    overlay_.paused = true;
    SetOverlay();
    if (options_.pauseChanged) options_.pauseChanged(true);
    bool quit = false;
    for (;;) {
        ExpireSign(port_->Now());
        if (options_.whilePaused && !options_.whilePaused()) break;
        port_->Gather();
        PortEvent e;
        if (!port_->NextEvent(e)) {
            port_->Await(port_->Now() + kPauseLook);
            continue;
        }
        if (e.kind == PortEvent::KeyDown) {
            if (e.usage != kUsageF8) break;  // any other key ends it
            SwitchSound(port_->Now());
        } else if (e.kind == PortEvent::PadDown) {
            break;  // so does a pad's button
        } else if (e.kind == PortEvent::PadMoved || e.kind == PortEvent::PadUp) {
            PadInput(e, start, false);
        } else if (e.kind == PortEvent::Quit) {
            quit = true;  // ends it, and is the game's key afterwards
            break;
        } else {
            Handle(e, start);
        }
    }
    paused_ = false;
    overlay_.paused = false;
    SetOverlay();
    if (options_.pauseChanged) options_.pauseChanged(false);
    const Nanos now = port_->Now();
    pausedTotal_ += now - start;
    controls_.Delay(now - start);
    pace_.Restart(now);
    playback_.Resume(now);  // a pause stops the recording's time too
    SilenceSpeaker(now);
    if (quit) QuitKey();
}

void Machine::SetMessage(std::vector<uint8_t> mask) {
    overlay_.message = std::move(mask);
    SetOverlay();
}

// ---- watching a recording -------------------------------------------------

void Machine::Watch(std::unique_ptr<WatchedKeys> keys, int64_t endPoll) {
    watching_ = true;
    growing_ = keys->Growing();
    playback_.Start(std::move(keys), endPoll, port_->Now());
    catchingUp_ = growing_;
    SetOverlay();
}

bool Machine::WatchOver(int64_t poll) {
    if (!growing_) return playback_.Over(poll);
    WatchedKeys& source = *playback_.Source();
    if (!playback_.UsedUp() || !source.Ended()) return false;
    // The run answered its end's polls, as the replay does; a recording
    // cut off is known quiet only below where it went.
    return source.EndPolls() >= 0 ? poll > source.EndPolls() : poll >= source.QuietBelow();
}

bool Machine::RecordingAnswers(int64_t poll) {
    playback_.Refill();
    if (!playback_.UsedUp()) return true;
    WatchedKeys& source = *playback_.Source();
    quietBelow_ = source.QuietBelow();
    return (poll >= 0 && poll < quietBelow_) || source.Ended();
}

// The watching has come up to the latest of the recording: the picture
// holds, the window stays alive, and the duel's pace starts afresh after.
// The duel goes on once it is a few seconds behind again, so that it plays
// on smoothly rather than by fits and starts at the recording's edge.
void Machine::AwaitRecording(int64_t poll) {
    if (RecordingAnswers(poll)) return;
    if (catchingUp_) StopCatchingUp(port_->Now());
    HoldFrame(port_->Now());
    const auto held = [&] {
        if (!RecordingAnswers(poll)) return true;
        return poll >= 0 && !playback_.Source()->Ended() && WatchBehindMs() < kWatchBehindMs;
    };
    while (held()) {
        const Nanos now = port_->Now();
        Pump(now);
        port_->Await(now + kRecordingLook);
    }
    pace_.Restart(port_->Now());
}

// How far behind the latest of the recording the watching is, from the
// key last given and the duel's polls since.
int64_t Machine::WatchBehindMs() {
    return playback_.Source()->ReachedMs() - MsAfterPolls(playback_.LastGivenMs(), Polls() - givenPoll_);
}

void Machine::FollowRecording(Nanos now) {
    const int64_t behind = WatchBehindMs();
    if (catchingUp_ && behind <= kWatchBehindMs) {
        StopCatchingUp(now);
    } else if (!catchingUp_ && behind > 2 * kWatchBehindMs) {
        catchingUp_ = true;
        catchUpTone_ = 0;
        port_->Speak(waits_.Now(now), SpeakerChange::What::Off);
        SetOverlay();
    }
}

// The picture as the game has drawn it, the tone it would sound, and the
// pace from now on.
void Machine::StopCatchingUp(Nanos now) {
    catchingUp_ = false;
    SetOverlay();
    if (catchUpTone_ > 0) ToneOn(catchUpTone_);
    catchUpTone_ = 0;
    if (open_) ShowLive(now);
    pace_.Restart(now);
}

bool Machine::WatchedKeyDue(int64_t poll) {
    if (growing_ && playback_.UsedUp() && poll >= quietBelow_) AwaitRecording(poll);
    if (WatchOver(poll)) EndOfRecording();
    return playback_.DueByPoll(poll);
}

uint8_t Machine::NextWatchedKey() {
    if (growing_) {
        AwaitRecording(-1);
        if (!playback_.UsedUp()) FollowRecording(port_->Now());
    }
    if (playback_.UsedUp()) EndOfRecording();
    if (!playback_.FoundByPoll() && !catchingUp_) {
        // A blocking screen: the player's pause before this key.
        HoldFrame(port_->Now());
        for (;;) {
            const Nanos now = port_->Now();
            Pump(now);
            const Nanos left = playback_.HostTimeLeft(now);
            if (left <= 0) break;
            port_->Await(now + std::clamp<Nanos>(left / kNanosPerMs, 1, 10) * kNanosPerMs);
        }
    }
    const uint8_t code = playback_.Take(port_->Now());
    givenPoll_ = Polls();
    return code;
}

// Everything recorded has been played: the last picture stays a moment,
// with the line a growing recording ended with.
void Machine::EndOfRecording() {
    if (growing_) {
        if (catchingUp_) StopCatchingUp(port_->Now());
        if (const std::string line = playback_.Source()->EndLine(); !line.empty()) {
            std::fprintf(stderr, "spaceduel: %s\n", line.c_str());
            std::fflush(stderr);
            SetMessage(TextMask(kScreenWidth / 2, kPauseWordsY, line));
        }
    }
    HoldFrame(port_->Now());
    const Nanos until = port_->Now() + kWatchLastPicture;
    for (Nanos now = port_->Now(); now < until; now = port_->Now()) {
        Pump(now);
        port_->Await(now + 10 * kNanosPerMs);
    }
    EndRun();
}

// ---- keyboard -----------------------------------------------------------

// When the game must next be awake though no event came: a held key's or
// button's repeat, the speaker's sign going, the port's chores, the
// display's next frame.
Nanos Machine::NextWake() const {
    Nanos wake = std::min({controls_.NextDue(), signUntil_, noteUntil_, port_->NextChore()});
    if (holding_ || FrameChanged()) wake = std::min(wake, nextFrameAt_);
    return wake;
}

bool Machine::KeyReady(int64_t poll) { return watching_ ? WatchedKeyDue(poll) : !typeAhead_.Empty(); }

bool Machine::KeyWaitingAt(int64_t poll) {
    RequireScreen();
    if (++unclockedPolls_ < kPollsPerClockRead) return KeyReady(poll);
    unclockedPolls_ = 0;
    Nanos now = port_->Now();
    if (growing_) FollowRecording(now);
    if (catchingUp_) {
        PumpEvery(now, kCatchUpPumpPeriod);
        return KeyReady(poll);
    }
    // Fewer polls on the schedule run the duel faster.
    const int64_t scheduled = playback_.Fast() ? kPollsPerClockRead / WatchPlayback::kSpeedUp : kPollsPerClockRead;
    const Nanos from = PaceFrom(now);
    if (const Nanos ahead = from - now + pace_.Poll(from, scheduled); ahead > 0) {
        port_->Sleep(ahead);
        now = port_->Now();
    }
    PumpEvery(now, kPumpPeriod);
    return KeyReady(poll);
}

// The duel's polls while no key waits: their time on the schedule is slept
// through in Await, which wakes the game for a key (or a key's repeat, or a
// frame the display is owed) at once. A key that comes early ends the
// stretch at the polls that have passed, and the schedule goes on from then.
int64_t Machine::QuietPolls(int64_t most) {
    if (catchingUp_) return KnownQuietPolls(most);
    if (watching_ || !typeAhead_.Empty() || most < kPollsPerClockRead) return 0;
    const Nanos start = port_->Now();
    const Nanos from = PaceFrom(start);
    const Nanos until = from + pace_.Poll(from, most);
    // The looks keep their period from one stretch to the next.
    const auto nextLook = [&] { return quietLook_ ? nextQuietLook_ : Port::kNever; };
    for (Nanos now = start;; now = port_->Now()) {
        if (now >= nextLook()) {
            // Woken for the look alone: the port's events wait for the next
            // wake, which an event makes at once.
            nextQuietLook_ += quietLookPeriod_;
            if (nextQuietLook_ <= now) nextQuietLook_ = now + quietLookPeriod_;
            if (quietLook_(pace_.DueBy(now, until, most))) return pace_.CutShort(port_->Now(), until, most);
            now = port_->Now();
        } else {
            Pump(now);
            if (!typeAhead_.Empty()) return pace_.CutShort(port_->Now(), until, most);
            now = port_->Now();
        }
        if (now >= until) return most;
        const Nanos wake = std::min({until, NextWake(), nextLook()});
        if (wake - now < kNanosPerMs) {
            port_->Sleep(wake - now);  // the last of it, finer than Await
            continue;
        }
        port_->Await(wake);
    }
}

// Catching up, the polls before the next key, and before where the
// recording has come to, pass at once.
int64_t Machine::KnownQuietPolls(int64_t most) {
    if (!catchingUp_) return 0;
    const int64_t bound = playback_.NextPoll().value_or(quietBelow_);
    return std::clamp<int64_t>(bound - Polls() - 1, 0, most);
}

uint8_t Machine::NextKey() {
    RequireScreen();
    if (watching_) return NextWatchedKey();
    Pump(port_->Now());
    if (!typeAhead_.Empty()) return TypedKey();
    HoldFrame(port_->Now());
    for (;;) {
        const Nanos now = port_->Now();
        Pump(now);
        if (!typeAhead_.Empty()) return TypedKey();
        // Sleep until an event or whatever else is due.
        port_->Await(now + WholeMsUpTo(now, NextWake()));
    }
}

void Machine::LookWhileQuiet(Nanos period, std::function<bool(int64_t passed)> look) {
    quietLookPeriod_ = period;
    quietLook_ = std::move(look);
    nextQuietLook_ = port_->Now() + period;
}

void Machine::UseKeys(const ActionKeys& keys, const ActionKeys& padButtons) {
    options_.keys = keys;
    options_.padButtons = padButtons;
    controls_ = Controls(KeyMap(keys), padButtons);
}

Press Machine::NextPress() {
    RequireScreen();
    presses_.clear();
    choosing_ = true;
    HoldFrame(port_->Now());
    while (presses_.empty()) {
        const Nanos now = port_->Now();
        Pump(now);
        if (presses_.empty()) port_->Await(now + WholeMsUpTo(now, NextWake()));
    }
    choosing_ = false;
    return presses_.front();
}

// A Ctrl-Q pressed while the duel still ran (its last key's effect, the
// settlement drawn) and read after it ends the run: the player's quit is
// never lost between two screens.
uint8_t Machine::TypedKey() {
    const bool wholeKey = !typeAhead_.MidKey();
    const uint8_t code = typeAhead_.Pop();
    if (wholeKey && code == kCtrlQ && !QuitIsTheGames()) EndRun();
    return code;
}

// ---- speaker and waits --------------------------------------------------

void Machine::ToneOn(int hz) {
    if (hz <= 18) return;
    if (catchingUp_) {
        catchUpTone_ = hz;
        return;
    }
    port_->Speak(waits_.Now(port_->Now()), SpeakerChange::What::Tone, hz);
}

void Machine::ToneOff() {
    if (catchingUp_) {
        catchUpTone_ = 0;
        return;
    }
    port_->Speak(waits_.Now(port_->Now()), SpeakerChange::What::Off);
}

// Tones are stamped on the effects' clock, which a short wait leaves
// running a few milliseconds ahead of the port's: see WaitChain.
void Machine::WaitMs(int ms) {
    if (catchingUp_) return;  // unseen, an effect takes no time
    const Nanos called = port_->Now();
    const Nanos length = playback_.Scaled(std::max(ms, 0) * kNanosPerMs);
    const Nanos pausedAtStart = pausedTotal_;
    const Nanos start = waits_.Start(called);
    if (open_) HoldFrame(called);
    if (WaitChain::Quick(called, start + length)) {
        if (open_) {
            ShowDueFrame(called);
            PumpEvery(called, kWaitPumpPeriod);
        }
        waits_.Returned(called, start + length);
        return;
    }
    // An effect's wait (a flash, the pause after a shot) sleeps until its
    // end or until the display is owed a frame, and looks at the port's
    // events on the way; a longer wait (the computer's pause between
    // presses) sleeps in Await, which wakes the game for an event at once.
    bool lookNow = false;
    for (;;) {
        Nanos now = port_->Now();
        if (open_) {
            if (lookNow) {
                Pump(now);
            } else {
                PumpEvery(now, kWaitPumpPeriod);
            }
            now = port_->Now();
        }
        // A pause stops the wait's clock too.
        const Nanos end = start + length + (pausedTotal_ - pausedAtStart);
        if (now >= end) {
            waits_.Returned(now, end);
            return;
        }
        if (!open_) {
            port_->Sleep(end - now);
            continue;
        }
        const Nanos wake = std::min(end, NextWake());
        if (wake <= now && !lookNow) {
            lookNow = true;  // due, but the pump above left it for its period
            continue;
        }
        lookNow = false;
        // Await counts in whole milliseconds and may wake one late: the last
        // two are slept.
        if (end - now < kAwaitLeast || wake - now < 2 * kNanosPerMs) {
            port_->Sleep(std::min(end, std::max(wake, now + kNanosPerMs / 10)) - now);
            continue;
        }
        port_->Await(wake - kNanosPerMs);
        lookNow = true;
    }
}

}  // namespace spaceduel
