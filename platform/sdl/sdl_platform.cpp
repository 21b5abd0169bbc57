#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

#include "core/duel_pace.h"
#include "platform/pc/key_table.h"
#include "platform/program_end.h"
#include "platform/sdl/display_errors.h"
#include "platform/screen.h"
#include "platform/sdl/host_clock.h"

namespace spaceduel {

namespace {

// The poll loop sleeps once it is this far ahead: a sleep any shorter costs
// more than it saves.
constexpr Nanos kPaceSleepBatch = 2 * kNanosPerMs;
// Behind the schedule by more than this, the loop was busy with an effect
// (sounds, a flash): the duel goes on from now instead of racing to catch up.
constexpr Nanos kPaceRestartBehind = 5 * kNanosPerMs;
// The clock is read every so many polls (178 us of the duel), not at every
// one: a poll is then little more than the buffer test it was on a PC.
constexpr int64_t kPollsPerClockRead = 16;
// How often the poll loop looks at the window's events.
constexpr Nanos kPumpPeriod = 4 * kNanosPerMs;
// How often an effect's waits do: about a display frame. The game reads no
// key before the effect is over, and a frame the effect owes the display is
// shown when it falls due all the same.
constexpr Nanos kWaitPumpPeriod = 16 * kNanosPerMs;
static_assert(kPollsPerClockRead % WatchPlayback::kSpeedUp == 0);
// A wait at least this long sleeps in the window system; a shorter one
// costs less slept through, with a look at the events when it wakes.
constexpr Nanos kWindowWaitLeast = 50 * kNanosPerMs;
// The speaker's sign stays this long after the sound was switched.
constexpr Nanos kSoundSignShown = 1500 * kNanosPerMs;
// The last picture of a watched recording stays this long before the end.
constexpr Nanos kWatchLastPicture = 1500 * kNanosPerMs;

bool IsFullscreenKey(const SDL_Keysym& k) {
    if (k.scancode == SDL_SCANCODE_F11) return true;
    return (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) && (k.mod & KMOD_ALT) != 0;
}

// Pause, and F9 for keyboards without one; the game reads neither.
bool IsPauseKey(SDL_Scancode sc) { return sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_F9; }

// SDL numbers a game controller's buttons as PadButton does; the triggers,
// which SDL reads as axes, come after its buttons.
static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(PadButton::A));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(PadButton::DpadRight));
static_assert(SDL_CONTROLLER_BUTTON_TOUCHPAD == static_cast<int>(PadButton::Touchpad));
static_assert(SDL_CONTROLLER_BUTTON_MAX == static_cast<int>(PadButton::LeftTrigger));

// The window system numbers physical keys by their USB HID usage, as the
// key table does.
static_assert(SDL_SCANCODE_A == usage::kA && SDL_SCANCODE_Z == usage::kZ);
static_assert(SDL_SCANCODE_RETURN == usage::kEnter && SDL_SCANCODE_F11 == usage::kF11);
static_assert(SDL_SCANCODE_PAUSE == usage::kPause && SDL_SCANCODE_KP_ENTER == usage::kKeypadEnter);
static_assert(SDL_SCANCODE_LCTRL == usage::kLeftCtrl && SDL_SCANCODE_RGUI == usage::kRightGui);
static_assert(SDL_SCANCODE_PAGEUP == 75 && SDL_SCANCODE_KP_PERIOD == 99 && SDL_SCANCODE_SLASH == 56);

KeyModifiers Modifiers(Uint16 sdlMods) {
    KeyModifiers m;
    m.shift = (sdlMods & KMOD_SHIFT) != 0;
    m.ctrl = (sdlMods & KMOD_CTRL) != 0;
    m.alt = (sdlMods & KMOD_ALT) != 0;
    m.numLock = (sdlMods & KMOD_NUM) != 0;
    return m;
}

// The character the player's layout prints on a key; 0 for a key without.
char32_t Label(SDL_Keycode sym) { return (sym & SDLK_SCANCODE_MASK) != 0 ? 0 : static_cast<char32_t>(sym); }

// Runs `f` with standard error going to `captured` instead.
template <typename F>
bool WithStderrCaptured(F f, std::string& captured) {
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    const int saved = sink != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved < 0) {
        if (sink != nullptr) std::fclose(sink);
        return f();
    }
    dup2(fileno(sink), STDERR_FILENO);
    const bool result = f();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(sink);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, sink)) > 0) captured.append(buf, n);
    std::fclose(sink);
    return result;
}

}  // namespace

SdlPlatform::SdlPlatform(SdlOptions options)
    : options_(std::move(options)),
      controls_(KeyMap(options_.keys), options_.padButtons),
      pace_(kDuelPollsPerSecond, kPaceSleepBatch, kPaceRestartBehind) {
    speaker_.SetVolume(options_.volume);
    UseFineSleeps();
}

// The window closed or the watching is over: whoever keeps the run's
// recording finishes it, then the program ends at once.
void SdlPlatform::EndRun() {
    EndProgram(0);
}

SdlPlatform::~SdlPlatform() {
    if (window_) CloseScreen();
}

// ---- screen -----------------------------------------------------------

// A screen that cannot start ends the program here, before the game has
// drawn anything or read a key.
void SdlPlatform::OpenScreen() {
    backdrop_ = 0;
    if (!window_) StartScreen();
    RequireScreen();
}

void SdlPlatform::StartScreen() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program ends on a signal at once
    // The video drivers SDL tries on its way may complain on standard error;
    // their words are passed on only if the graphics start after all, so a
    // failure is the one line of RequireScreen.
    std::string driverNotes;
    const bool started = WithStderrCaptured([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }, driverNotes);
    if (!started) {
        startError_ = std::string("cannot start the graphics: ") + SDL_GetError();
        return;
    }
    videoStarted_ = true;
    // SDL falls back on drivers that draw into memory; a player would see
    // nothing, so they count only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        startError_ = "cannot start the graphics: no display to open a window on";
        return;
    }
    std::fputs(driverNotes.c_str(), stderr);
    window_ = SdlWindow::Open(options_.scale, options_.fullscreen, startError_);
    if (!window_) return;
    CatchDisplayErrors();
    // Keys come from the physical keys alone.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    // Pads that are there already arrive as plugged in; without the
    // subsystem there are simply no pads.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    QuietSoundLibrary();
    speaker_.Open();
    Screen().MarkSeen();
    committedBackdrop_ = 0;
    holding_ = false;
    nextFrameAt_ = HostNow();
}

void SdlPlatform::CloseScreen() {
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    speaker_.Close();
    window_.reset();
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
    startError_ = "the screen is closed";
}

void SdlPlatform::RequireScreen() {
    if (window_) return;
    std::string line = startError_.empty() ? "the screen is not open" : startError_;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "spaceduel: %s\n", line.c_str());
    std::fflush(stderr);
    EndProgram(1);
}

void SdlPlatform::SetBackdropColour(int c) {
    RequireScreen();
    backdrop_ = c & 15;  // palette entry 0 at the next present, whatever the picture
}

// ---- presenting -------------------------------------------------------

bool SdlPlatform::FrameChanged() const { return Screen().Changed() || backdrop_ != committedBackdrop_; }

void SdlPlatform::ShowLive(Nanos now) {
    window_->Show(Screen().Pixels().data(), Screen().Versions(), backdrop_);
    Screen().MarkSeen();
    committedBackdrop_ = backdrop_;
    nextFrameAt_ = now + window_->FramePeriod();
}

void SdlPlatform::ShowFrameNow() {
    RequireScreen();
    ShowLive(HostNow());
}

// Shows what the display is owed, when it is ready for another frame.
void SdlPlatform::ShowDueFrame(Nanos now) {
    if (now < nextFrameAt_) return;
    if (holding_) {
        window_->Show(heldPixels_.data(), heldVersions_, heldBackdrop_);
        holding_ = false;
        nextFrameAt_ = now + window_->FramePeriod();
    } else if (FrameChanged()) {
        ShowLive(now);
    }
}

// The picture as it is now must reach the screen, even if the game changes
// it again sooner than the display takes a frame: a 10 ms flash is seen.
void SdlPlatform::HoldFrame(Nanos now) {
    if (!FrameChanged()) return;
    if (holding_) {
        // The display still owes an older frame: wait its turn, at most one
        // display frame.
        SleepFor(nextFrameAt_ - now);
        now = HostNow();
        ShowDueFrame(now);
    }
    if (now >= nextFrameAt_) {
        ShowLive(now);
        return;
    }
    heldPixels_ = Screen().Pixels();
    heldVersions_ = Screen().Versions();
    heldBackdrop_ = backdrop_;
    holding_ = true;
    Screen().MarkSeen();
    committedBackdrop_ = backdrop_;
}

// ---- events -------------------------------------------------------------

void SdlPlatform::PumpEvery(Nanos now, Nanos period) {
    if (now >= lastPump_ + period) Pump(now);
}

void SdlPlatform::Pump(Nanos now) {
    lastPump_ = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, now);
    now = HostNow();
    for (KeyCodes key : controls_.Due(now, Modifiers(static_cast<Uint16>(SDL_GetModState()))))
        typeAhead_.Push(key);  // a full buffer drops the key
    ExpireSign(now);
    speaker_.Rest(now);
    ShowDueFrame(now);
}

void SdlPlatform::HandleEvent(const SDL_Event& e, Nanos now) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERAXISMOTION)
        speaker_.Wake();
    switch (e.type) {
        case SDL_QUIT:
            EndRun();
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    EndRun();
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window_->Repaint();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    controls_.ReleaseAll();  // their key-ups go elsewhere now
                    // Nobody plays a game they cannot see the keys of.
                    if (!paused_) Pause();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) HandleKeyDown(e.key, now);  // the system's repeat is not ours
            break;
        case SDL_CONTROLLERDEVICEADDED:
            PadPlugged(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            PadPulled(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            PadEvent(e, now, true);
            break;
        case SDL_KEYUP:
            if (e.key.keysym.scancode == SDL_SCANCODE_TAB && watching_) playback_.SetFast(false, now);
            controls_.KeyUp(e.key.keysym.scancode);
            break;
        default:
            break;
    }
}

void SdlPlatform::HandleKeyDown(const SDL_KeyboardEvent& k, Nanos now) {
    const SDL_Scancode sc = k.keysym.scancode;
    if (IsPauseKey(sc)) {
        Pause();
        return;
    }
    if (WindowKey(k.keysym, now)) return;
    if (watching_) {
        // The keyboard only steers the watching; the game's keys come from
        // the recording.
        if (sc == SDL_SCANCODE_ESCAPE) EndRun();
        if (sc == SDL_SCANCODE_TAB) playback_.SetFast(true, now);
        return;
    }
    const KeyCodes codes = controls_.KeyDown(sc, Label(k.keysym.sym), Modifiers(k.keysym.mod), now);
    if (codes.count > 0) typeAhead_.Push(codes);  // a full buffer drops the key
}

// ---- pads -----------------------------------------------------------------

void SdlPlatform::PadPlugged(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (const Pad& pad : pads_) {
        if (pad.id == id) {  // already playing
            SDL_GameControllerClose(controller);
            return;
        }
    }
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    const char* serial = SDL_GameControllerGetSerial(controller);
    const int player = seats_.Connect(std::string(guid) + "/" + (serial != nullptr ? serial : ""));
    pads_.push_back({controller, id, player});
}

void SdlPlatform::PadPulled(SDL_JoystickID id) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->id != id) continue;
        controls_.PadGone(it->player);
        seats_.Disconnect(it->player);
        SDL_GameControllerClose(it->controller);
        pads_.erase(it);
        return;
    }
}

int SdlPlatform::PadPlayer(SDL_JoystickID id) const {
    for (const Pad& pad : pads_) {
        if (pad.id == id) return pad.player;
    }
    return -1;
}

// A pad's button or axis; its codes go to the game only when `deliver`
// (a pause keeps track of the pads and gives the game nothing).
void SdlPlatform::PadEvent(const SDL_Event& e, Nanos now, bool deliver) {
    if (watching_) return;  // the game's keys come from the recording alone
    KeyCodes codes;
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        const int player = PadPlayer(e.caxis.which);
        using Axis = Controls::PadAxis;
        switch (e.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: codes = controls_.PadMoved(player, Axis::StickX, e.caxis.value, now); break;
            case SDL_CONTROLLER_AXIS_LEFTY: codes = controls_.PadMoved(player, Axis::StickY, e.caxis.value, now); break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                codes = controls_.PadMoved(player, Axis::LeftTrigger, e.caxis.value, now);
                break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                codes = controls_.PadMoved(player, Axis::RightTrigger, e.caxis.value, now);
                break;
            default: break;
        }
    } else {
        if (e.cbutton.button >= kPadButtonCount) return;
        const int player = PadPlayer(e.cbutton.which);
        const auto button = static_cast<PadButton>(e.cbutton.button);
        if (e.type == SDL_CONTROLLERBUTTONUP) {
            controls_.PadUp(player, button);
            return;
        }
        codes = controls_.PadDown(player, button, now);
    }
    if (deliver && codes.count > 0) typeAhead_.Push(codes);  // a full buffer drops the key
}

// The keys of the window itself, which the game never sees: full screen,
// the screenshot and the sound. False for any other key.
bool SdlPlatform::WindowKey(const SDL_Keysym& k, Nanos now) {
    if (IsFullscreenKey(k)) {
        window_->ToggleFullscreen();
        if (options_.fullscreenChanged) options_.fullscreenChanged(window_->Fullscreen());
        return true;
    }
    if (k.scancode == SDL_SCANCODE_F12) {
        SaveScreenshot();
        return true;
    }
    if (k.scancode == SDL_SCANCODE_F8) {
        soundOff_ = !soundOff_;
        SilenceSpeaker(now);
        signUntil_ = now + kSoundSignShown;
        window_->SetOverlay({paused_, soundOff_ ? SoundSign::Off : SoundSign::On, message_});
        return true;
    }
    return false;
}

// The speaker is silent while the sound is off or the machine is paused.
void SdlPlatform::SilenceSpeaker(Nanos now) {
    const bool silent = soundOff_ || paused_;
    if (silent == speakerSilent_) return;
    speakerSilent_ = silent;
    speaker_.Change(now, silent ? SpeakerChange::What::Mute : SpeakerChange::What::Unmute);
}

// The speaker's sign goes once it has been seen for a while.
void SdlPlatform::ExpireSign(Nanos now) {
    if (signUntil_ == kNoSign || now < signUntil_) return;
    signUntil_ = kNoSign;
    window_->SetOverlay({paused_, SoundSign::None, message_});
}

// A pause key, or the window losing the keyboard, stops the whole machine
// until the next key press or pad button, which is swallowed (the window's
// own keys do their work meanwhile); the window says so over the picture.
// The game sees nothing of it: afterwards the tone, the waits and the
// duel's pace go on from where they stood.
void SdlPlatform::Pause() {
    const Nanos start = HostNow();
    paused_ = true;
    playback_.Clock(start);
    SilenceSpeaker(start);
    holding_ = false;
    if (FrameChanged()) ShowLive(start);
    window_->SetOverlay({true, window_->Overlay().sound, message_});
    if (options_.pauseChanged) options_.pauseChanged(true);
    for (;;) {
        ExpireSign(HostNow());
        if (options_.whilePaused && !options_.whilePaused()) break;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50) == 0) continue;
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
            // The window's own keys work in a pause; any other key ends it.
            if (!WindowKey(e.key.keysym, HostNow())) break;
        } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
            break;  // so does a pad's button
        } else if (e.type == SDL_CONTROLLERAXISMOTION || e.type == SDL_CONTROLLERBUTTONUP) {
            PadEvent(e, start, false);
        } else if (e.type != SDL_KEYDOWN) {
            HandleEvent(e, start);
        }
    }
    paused_ = false;
    window_->SetOverlay({false, window_->Overlay().sound, message_});
    if (options_.pauseChanged) options_.pauseChanged(false);
    const Nanos now = HostNow();
    pausedTotal_ += now - start;
    controls_.Delay(now - start);
    pace_.Restart(now);
    playback_.Resume(now);  // a pause stops the recording's time too
    SilenceSpeaker(now);
}

void SdlPlatform::SetMessage(std::vector<uint8_t> mask) {
    message_ = std::move(mask);
    if (window_) window_->SetOverlay({paused_, window_->Overlay().sound, message_});
}

void SdlPlatform::SaveScreenshot() {
    if (!options_.screenshot) return;
    options_.screenshot(Screen().Pixels(), backdrop_);
}

// ---- watching a recording -------------------------------------------------

void SdlPlatform::Watch(std::vector<WatchedKey> keys, int64_t endPoll) {
    watching_ = true;
    speaker_.AllowRest(false);
    playback_.Start(std::move(keys), endPoll, HostNow());
}

bool SdlPlatform::WatchedKeyDue(int64_t poll) {
    if (playback_.Over(poll)) EndOfRecording();
    return playback_.DueByPoll(poll);
}

uint8_t SdlPlatform::NextWatchedKey() {
    if (playback_.UsedUp()) EndOfRecording();
    if (!playback_.FoundByPoll()) {
        // A blocking screen: the player's pause before this key.
        HoldFrame(HostNow());
        for (;;) {
            const Nanos now = HostNow();
            Pump(now);
            const Nanos left = playback_.HostTimeLeft(now);
            if (left <= 0) break;
            SDL_Event e;
            const int timeoutMs = static_cast<int>(std::clamp<Nanos>(left / kNanosPerMs, 1, 10));
            if (SDL_WaitEventTimeout(&e, timeoutMs)) HandleEvent(e, HostNow());
        }
    }
    return playback_.Take(HostNow());
}

// Everything recorded has been played: the last picture stays a moment.
void SdlPlatform::EndOfRecording() {
    HoldFrame(HostNow());
    const Nanos until = HostNow() + kWatchLastPicture;
    for (Nanos now = HostNow(); now < until; now = HostNow()) {
        Pump(now);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 10)) HandleEvent(e, HostNow());
    }
    EndRun();
}

// ---- keyboard -----------------------------------------------------------

// When the game must next be awake though no event came: a held key's or
// button's repeat, the speaker's sign going, the display's next frame.
Nanos SdlPlatform::NextWake() const {
    Nanos wake = std::min({controls_.NextDue(), signUntil_, speaker_.RestsAt()});
    if (holding_ || FrameChanged()) wake = std::min(wake, nextFrameAt_);
    return wake;
}

bool SdlPlatform::KeyWaitingAt(int64_t poll) {
    RequireScreen();
    if (++unclockedPolls_ < kPollsPerClockRead) return watching_ ? WatchedKeyDue(poll) : !typeAhead_.Empty();
    unclockedPolls_ = 0;
    Nanos now = HostNow();
    // Fewer polls on the schedule run the duel faster.
    const int64_t scheduled = playback_.Fast() ? kPollsPerClockRead / WatchPlayback::kSpeedUp : kPollsPerClockRead;
    const Nanos from = PaceFrom(now);
    if (const Nanos ahead = from - now + pace_.Poll(from, scheduled); ahead > 0) {
        SleepFor(ahead);
        now = HostNow();
    }
    PumpEvery(now, kPumpPeriod);
    return watching_ ? WatchedKeyDue(poll) : !typeAhead_.Empty();
}

// The duel's polls while no key waits: their time on the schedule is slept
// through in the window system, which wakes the game for a key (or a key's
// repeat, or a frame the display is owed) at once. A key that comes early
// ends the stretch at the polls that have passed, and the schedule goes on
// from then.
int64_t SdlPlatform::QuietPolls(int64_t most) {
    if (watching_ || !typeAhead_.Empty() || most < kPollsPerClockRead) return 0;
    const Nanos start = HostNow();
    const Nanos from = PaceFrom(start);
    const Nanos until = from + pace_.Poll(from, most);
    for (Nanos now = start;; now = HostNow()) {
        Pump(now);
        if (!typeAhead_.Empty()) return pace_.CutShort(HostNow(), until, most);
        now = HostNow();
        if (now >= until) return most;
        const Nanos wake = std::min(until, NextWake());
        if (wake - now < kNanosPerMs) {
            SleepFor(wake - now);  // the last of it, finer than the window system's wait
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>((wake - now) / kNanosPerMs))) HandleEvent(e, HostNow());
    }
}

uint8_t SdlPlatform::NextKey() {
    RequireScreen();
    if (watching_) return NextWatchedKey();
    Pump(HostNow());
    if (!typeAhead_.Empty()) return typeAhead_.Pop();
    HoldFrame(HostNow());
    for (;;) {
        const Nanos now = HostNow();
        Pump(now);
        if (!typeAhead_.Empty()) return typeAhead_.Pop();
        // Sleep in the window system until an event or whatever else is due.
        const Nanos wake = NextWake();
        int timeoutMs = 1000;
        if (wake != Typematic::kNever)
            timeoutMs = static_cast<int>(std::clamp<Nanos>((wake - now + kNanosPerMs - 1) / kNanosPerMs, 1, 1000));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeoutMs)) HandleEvent(e, HostNow());
    }
}

// ---- speaker and waits --------------------------------------------------

void SdlPlatform::ToneOn(int hz) {
    if (hz <= 18) return;
    speaker_.Change(waits_.Now(HostNow()), SpeakerChange::What::Tone, hz);
}

void SdlPlatform::ToneOff() { speaker_.Change(waits_.Now(HostNow()), SpeakerChange::What::Off); }

// Tones are stamped on the effects' clock, which a short wait leaves
// running a few milliseconds ahead of the host's: see WaitChain.
void SdlPlatform::WaitMs(int ms) {
    const Nanos called = HostNow();
    const Nanos length = playback_.Scaled(std::max(ms, 0) * kNanosPerMs);
    const Nanos pausedAtStart = pausedTotal_;
    const Nanos start = waits_.Start(called);
    if (window_) HoldFrame(called);
    if (WaitChain::Quick(called, start + length)) {
        if (window_) {
            ShowDueFrame(called);
            PumpEvery(called, kWaitPumpPeriod);
        }
        waits_.Returned(called, start + length);
        return;
    }
    // An effect's wait (a flash, the pause after a shot) sleeps until its
    // end or until the display is owed a frame, and looks at the window's
    // events on the way; a longer wait (the computer's pause between
    // presses) sleeps in the window system, which wakes the game for an
    // event at once.
    bool lookNow = false;
    for (;;) {
        Nanos now = HostNow();
        if (window_) {
            if (lookNow) {
                Pump(now);
            } else {
                PumpEvery(now, kWaitPumpPeriod);
            }
            now = HostNow();
        }
        // A pause stops the wait's clock too.
        const Nanos end = start + length + (pausedTotal_ - pausedAtStart);
        if (now >= end) {
            waits_.Returned(now, end);
            return;
        }
        if (!window_) {
            SleepFor(end - now);
            continue;
        }
        const Nanos wake = std::min(end, NextWake());
        if (wake <= now && !lookNow) {
            lookNow = true;  // due, but the pump above left it for its period
            continue;
        }
        lookNow = false;
        // The window system counts its timeouts in whole milliseconds and
        // may wake one late: the last two are slept.
        if (end - now < kWindowWaitLeast || wake - now < 2 * kNanosPerMs) {
            SleepFor(std::min(end, std::max(wake, now + kNanosPerMs / 10)) - now);
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>((wake - now) / kNanosPerMs) - 1)) HandleEvent(e, HostNow());
        lookNow = true;
    }
}

}  // namespace spaceduel
