#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

#include "core/printable_text.h"
#include "platform/pc/key_table.h"
#include "platform/screen.h"
#include "platform/sdl/display_errors.h"
#include "platform/sdl/display_wait.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/sdl_window.h"

namespace spaceduel {

namespace {

// The duel's loop sleeps once it is this far ahead: a sleep any shorter
// costs more than it saves.
constexpr Nanos kPaceSleepBatch = 2 * kNanosPerMs;

bool IsFullscreenKey(const SDL_Keysym& k) {
    if (k.scancode == SDL_SCANCODE_F11) return true;
    return (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) && (k.mod & KMOD_ALT) != 0;
}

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

// The machine's port in an SDL window.
class SdlPort final : public Port {
public:
    explicit SdlPort(const SdlOptions& options)
        : scale_(options.scale),
          fullscreen_(options.fullscreen),
          icon_(options.icon),
          fullscreenChanged_(options.fullscreenChanged),
          screenshot_(options.screenshot),
          figuresKey_(options.figuresKey) {
        speaker_.SetVolume(options.volume);
        UseFineSleeps();
    }
    ~SdlPort() override { Close(); }

    Nanos Now() override { return HostNow(); }
    void Sleep(Nanos span) override { SleepFor(span); }
    // The event that ends the wait is kept for NextEvent. Without pads,
    // which SDL reads only as it looks at everything, the wait is on the
    // display alone, once SDL has nothing queued.
    void Await(Nanos until) override {
        if (pending_) return;
        if (displayWait_.Usable() && SDL_NumJoysticks() == 0) {
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
                displayWait_.Await(until - HostNow());
            return;
        }
        SDL_Event e;
        const int ms = static_cast<int>(std::max<Nanos>(until - HostNow(), 0) / kNanosPerMs);
        if (SDL_WaitEventTimeout(&e, ms)) pending_ = e;
    }
    Nanos ShortestSleep() const override { return kPaceSleepBatch; }

    bool NextEvent(PortEvent& out) override {
        for (;;) {
            SDL_Event e;
            if (pending_) {
                e = *pending_;
                pending_.reset();
            } else if (!SDL_PollEvent(&e)) {
                return false;
            }
            if (Translate(e, out)) return true;
        }
    }
    KeyModifiers HeldModifiers() override { return Modifiers(static_cast<Uint16>(SDL_GetModState())); }

    bool Open(std::string& error) override;
    void Close() override;
    void Show(const uint8_t* pixels, const RowVersions& versions, int backdrop) override {
        window_->Show(pixels, versions, backdrop);
    }
    Nanos FramePeriod() const override { return window_->FramePeriod(); }
    void SetOverlay(const OverlayState& state) override { window_->SetOverlay(state); }

    void Speak(Nanos at, SpeakerChange::What what, int hz) override { speaker_.Change(at, what, hz); }
    Nanos NextChore() const override { return speaker_.RestsAt(); }
    void Chores(Nanos now) override { speaker_.Rest(now); }

    SdlSpeaker& Speaker() { return speaker_; }
    std::function<int()> backdrop;                 // the backdrop colour in force, for a screenshot
    std::function<void(const std::string&)> note;  // a sign in words for a moment

private:
    // The machine's event for `e`; false for one the window deals with
    // itself or nobody needs.
    bool Translate(const SDL_Event& e, PortEvent& out);
    bool KeyDown(const SDL_KeyboardEvent& k, PortEvent& out);
    bool PadPlugged(int deviceIndex, PortEvent& out);
    bool PadPulled(SDL_JoystickID id, PortEvent& out);
    bool PadAxis(const SDL_ControllerAxisEvent& a, PortEvent& out);

    int scale_;
    bool fullscreen_;
    WindowIcon icon_;
    std::function<void(bool)> fullscreenChanged_;
    std::function<std::string(const std::vector<uint8_t>&, int)> screenshot_;
    std::function<void()> figuresKey_;

    std::unique_ptr<SdlWindow> window_;
    bool videoStarted_ = false;
    SdlSpeaker speaker_;
    std::optional<SDL_Event> pending_;
    DisplayWait displayWait_{nullptr};
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
    };
    std::vector<Pad> pads_;
};

bool SdlPort::Open(std::string& error) {
    if (window_) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program ends on a signal at once
    // The video drivers SDL tries on its way may complain on standard error;
    // their words are passed on only if the graphics start after all, so a
    // failure is the machine's one line.
    std::string driverNotes;
    const bool started = WithStderrCaptured([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }, driverNotes);
    if (!started) {
        error = std::string("cannot start the graphics: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    // SDL falls back on drivers that draw into memory; a player would see
    // nothing, so they count only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        error = "cannot start the graphics: no display to open a window on";
        // Why: a display named but not answering (a busy or a gone X
        // server) is told from none named, with what the drivers said.
        const char* display = SDL_getenv("DISPLAY");
        std::string why = display != nullptr && *display != '\0'
                              ? "the display " + PrintableQuote(display) + " did not answer"
                              : "DISPLAY is not set";
        std::string notes = driverNotes;
        while (!notes.empty() && notes.back() == '\n') notes.pop_back();
        std::replace(notes.begin(), notes.end(), '\n', ' ');
        if (!notes.empty()) why += "; " + PrintablePrefix(notes, 160);
        error += " (" + why + ")";
        return false;
    }
    std::fputs(driverNotes.c_str(), stderr);
    window_ = SdlWindow::Open(scale_, fullscreen_, icon_, error);
    if (!window_) return false;
    CatchDisplayErrors();
    displayWait_ = DisplayWait(window_->X11Display());
    // Keys come from the physical keys alone.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    // Pads that are there already arrive as plugged in; without the
    // subsystem there are simply no pads.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    QuietSoundLibrary();
    speaker_.Open();
    return true;
}

void SdlPort::Close() {
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    speaker_.Close();
    displayWait_ = DisplayWait(nullptr);
    if (window_) {
        void* display = window_->X11Display();
        CloseWindowQuietly(display, [this] { window_.reset(); });
    }
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
    pending_.reset();
}

bool SdlPort::Translate(const SDL_Event& e, PortEvent& out) {
    // A tone may follow a press: a resting speaker starts now.
    if (e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERAXISMOTION)
        speaker_.Wake();
    out = PortEvent{};
    switch (e.type) {
        case SDL_QUIT: out.kind = PortEvent::Closed; return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out.kind = PortEvent::Closed; return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: window_->Repaint(); return false;
                case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = PortEvent::Away; return true;
                default: return false;
            }
        case SDL_KEYDOWN: return e.key.repeat == 0 && KeyDown(e.key, out);  // the system's repeat is not ours
        case SDL_KEYUP:
            out.kind = PortEvent::KeyUp;
            out.usage = e.key.keysym.scancode;
            return true;
        case SDL_CONTROLLERDEVICEADDED: return PadPlugged(e.cdevice.which, out);
        case SDL_CONTROLLERDEVICEREMOVED: return PadPulled(e.cdevice.which, out);
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button >= kPadButtonCount) return false;
            out.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? PortEvent::PadDown : PortEvent::PadUp;
            out.pad = e.cbutton.which;
            out.button = static_cast<PadButton>(e.cbutton.button);
            return true;
        case SDL_CONTROLLERAXISMOTION: return PadAxis(e.caxis, out);
        default: return false;
    }
}

// The window's own keys, which the game never sees: full screen, the
// screenshot and (in a network duel) the line's figures. Any other key is
// the machine's.
bool SdlPort::KeyDown(const SDL_KeyboardEvent& k, PortEvent& out) {
    if (IsFullscreenKey(k.keysym)) {
        window_->ToggleFullscreen();
        if (fullscreenChanged_) fullscreenChanged_(window_->Fullscreen());
        return false;
    }
    if (k.keysym.scancode == SDL_SCANCODE_F12) {
        if (screenshot_) {
            const std::string said = screenshot_(Screen().Pixels(), backdrop ? backdrop() : 0);
            if (!said.empty() && note) note(said);
        }
        return false;
    }
    if (figuresKey_ && k.keysym.scancode == SDL_SCANCODE_N && (k.keysym.mod & KMOD_CTRL) != 0) {
        figuresKey_();
        return false;
    }
    out.kind = PortEvent::KeyDown;
    out.usage = k.keysym.scancode;
    out.label = Label(k.keysym.sym);
    out.mods = Modifiers(k.keysym.mod);
    return true;
}

bool SdlPort::PadPlugged(int deviceIndex, PortEvent& out) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return false;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (const Pad& pad : pads_) {
        if (pad.id == id) {  // already playing
            SDL_GameControllerClose(controller);
            return false;
        }
    }
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    const char* serial = SDL_GameControllerGetSerial(controller);
    pads_.push_back({controller, id});
    out.kind = PortEvent::PadPlugged;
    out.pad = id;
    out.identity = std::string(guid) + "/" + (serial != nullptr ? serial : "");
    return true;
}

bool SdlPort::PadPulled(SDL_JoystickID id, PortEvent& out) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->id != id) continue;
        SDL_GameControllerClose(it->controller);
        pads_.erase(it);
        out.kind = PortEvent::PadPulled;
        out.pad = id;
        return true;
    }
    return false;
}

bool SdlPort::PadAxis(const SDL_ControllerAxisEvent& a, PortEvent& out) {
    using Axis = Controls::PadAxis;
    switch (a.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: out.axis = Axis::StickX; break;
        case SDL_CONTROLLER_AXIS_LEFTY: out.axis = Axis::StickY; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out.axis = Axis::LeftTrigger; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out.axis = Axis::RightTrigger; break;
        default: return false;
    }
    out.kind = PortEvent::PadMoved;
    out.pad = a.which;
    out.value = a.value;
    return true;
}

namespace {

MachineOptions ForMachine(const SdlOptions& options) {
    return {options.keys, options.padButtons, options.pauseChanged, options.whilePaused, options.reducedFlashing};
}

}  // namespace

SdlPlatform::SdlPlatform(SdlOptions options) : Machine(std::make_unique<SdlPort>(options), ForMachine(options)) {
    Window().backdrop = [this] { return Backdrop(); };
    Window().note = [this](const std::string& text) { ShowNote(text); };
}

SdlPort& SdlPlatform::Window() { return static_cast<SdlPort&>(port()); }

void SdlPlatform::Watch(std::unique_ptr<WatchedKeys> keys, int64_t endPoll) {
    Window().Speaker().AllowRest(false);
    Machine::Watch(std::move(keys), endPoll);
}

// A stream takes its loudness as it opens: an open one is opened afresh.
void SdlPlatform::SetVolume(int percent) {
    SdlSpeaker& speaker = Window().Speaker();
    speaker.SetVolume(percent);
    if (ScreenOpen()) {
        speaker.Close();
        speaker.Open();
    }
}

bool SdlPlatform::SpeakerResting() { return Window().Speaker().Resting(); }

}  // namespace spaceduel
