#include "platform/web/web_platform.h"

#include <utility>

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/changed_boxes.h"
#include "platform/palette.h"
#include "platform/pc/key_bindings.h"
#include "platform/pc/key_table.h"
#include "platform/screen.h"
#include "platform/web/dom_key_codes.h"
#include "platform/web/page_calls.h"
#include "platform/web/standard_gamepad.h"
#include "platform/web/touch_keys.h"

namespace spaceduel {

namespace {

// The page must have its thread back this often, or keys wait and frames
// are not painted.
constexpr Nanos kYieldPeriod = 16 * kNanosPerMs;
// Browsers hold a timer set from a timer's own work to 4 ms at least once
// a few are chained, as the duel's sleeps are.
constexpr Nanos kShortestTimer = 4 * kNanosPerMs;
// The page paints each frame it is given at once, so it is given no more
// than a display shows: 60 a second is what browsers give a page that is seen.
constexpr Nanos kPaintPeriod = kNanosPerSecond / 60;
// Boxes sent in one frame at most; more become the one box around them.
constexpr size_t kMostBoxes = 16;

Nanos PageNow() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }
double Ms(Nanos t) { return static_cast<double>(t) / 1e6; }

KeyModifiers Modifiers(int bits) {
    KeyModifiers m;
    m.shift = (bits & kPageShift) != 0;
    m.ctrl = (bits & kPageCtrl) != 0;
    m.alt = (bits & kPageAlt) != 0;
    m.numLock = (bits & kPageNumLock) != 0;
    return m;
}

// The machine's port in a browser page.
class WebPort final : public Port {
public:
    explicit WebPort(const Platform& counted) : counted_(counted) {}

    Nanos Now() override { return PageNow(); }
    // Slept in a timer of whole milliseconds, the nearest: the page's timers
    // are late by a fraction of a millisecond, not by several, so nothing is
    // spun. Less than half a millisecond hands the thread back for a moment.
    void Sleep(Nanos span) override {
        if (span <= 0) return;
        const int ms = static_cast<int>(std::min<Nanos>((span + kNanosPerMs / 2) / kNanosPerMs, 1000));
        if (ms == 0) {
            page_yield();
        } else {
            page_sleep(ms);
        }
        lastYield_ = PageNow();
    }
    // Rounded up: a timer is never early, so a quiet stretch of the duel
    // ends at its one timer instead of a few hand-backs short of its end.
    void Await(Nanos until) override {
        const Nanos now = PageNow();
        page_rest(static_cast<int>(std::clamp<Nanos>((until - now + kNanosPerMs - 1) / kNanosPerMs, 0, 1000)));
        lastYield_ = PageNow();
    }
    Nanos ShortestSleep() const override { return kShortestTimer; }

    void Gather() override {
        if (PageNow() - lastYield_ >= kYieldPeriod) {
            page_yield();
            lastYield_ = PageNow();
        }
        page_poll_pads();
    }
    bool NextEvent(PortEvent& out) override {
        PageEvent e;
        while (page_next_event(e)) {
            if (Translate(e, out)) return true;
        }
        return false;
    }
    KeyModifiers HeldModifiers() override { return Modifiers(page_modifiers()); }

    bool Open(std::string&) override {
        page_open();
        shownBackdrop_ = -1;  // the first picture goes to the canvas whatever it is
        return true;
    }
    void Close() override {}
    void Show(const uint8_t* pixels, const RowVersions& versions, int backdrop) override;
    Nanos FramePeriod() const override { return kPaintPeriod; }
    void SetOverlay(const OverlayState& state) override {
        page_signs(state.paused, state.sound == SoundSign::None ? 0 : (state.sound == SoundSign::On ? 1 : 2));
    }

    void Speak(Nanos at, SpeakerChange::What what, int hz) override {
        switch (what) {
            case SpeakerChange::What::Tone: page_tone(hz, Ms(at)); break;
            case SpeakerChange::What::Off: page_tone(0, Ms(at)); break;
            case SpeakerChange::What::Mute: page_silence(true, Ms(at)); break;
            case SpeakerChange::What::Unmute: page_silence(false, Ms(at)); break;
        }
    }
    // The run's poll count, for the page's figures.
    void Chores(Nanos) override { page_polls(static_cast<double>(counted_.Polls())); }

    // The page says so with the last picture painted, and the game goes no
    // further; the page stays until it is closed or reloaded.
    void RunOver() override {
        Show(Screen().Pixels().data(), Screen().Versions(), shownBackdrop_ < 0 ? 0 : shownBackdrop_);
        page_ended(false);
        for (;;) page_rest(1000);
    }

private:
    bool Translate(const PageEvent& e, PortEvent& out);

    const Platform& counted_;
    Nanos lastYield_ = 0;
    // What the canvas was last given: its palette indices and their rows'
    // counts, its backdrop, and the same as the canvas takes it.
    std::vector<uint8_t> shown_ = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    RowVersions shownVersions_;
    int shownBackdrop_ = -1;
    std::vector<uint32_t> rgba_ = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::vector<int32_t> boxes_;
};

bool WebPort::Translate(const PageEvent& e, PortEvent& out) {
    out = PortEvent{};
    out.pad = e.pad;
    switch (e.kind) {
        case PageEvent::KeyDown:
            out.kind = PortEvent::KeyDown;
            out.usage = HidUsageOfDomCode(e.code);
            out.label = e.label;
            out.mods = Modifiers(e.modifiers);
            return true;
        case PageEvent::KeyUp:
            out.kind = PortEvent::KeyUp;
            out.usage = HidUsageOfDomCode(e.code);
            return true;
        case PageEvent::Hidden: out.kind = PortEvent::Away; return true;
        case PageEvent::Blur: out.kind = PortEvent::Away; return true;
        case PageEvent::Quit: out.kind = PortEvent::Quit; return true;
        case PageEvent::PadConnected:
            out.kind = PortEvent::PadPlugged;
            out.identity = e.code;
            return true;
        case PageEvent::PadGone: out.kind = PortEvent::PadPulled; return true;
        case PageEvent::PadButtonChanged: {
            const PadInput input = StandardButton(e.input);
            if (input.axis) {
                out.kind = PortEvent::PadMoved;
                out.axis = *input.axis;
                out.value = PadValue(e.value);
                return true;
            }
            if (!input.button) return false;
            out.kind = e.value > 0.5 ? PortEvent::PadDown : PortEvent::PadUp;
            out.button = *input.button;
            return true;
        }
        case PageEvent::PadAxisMoved: {
            const auto axis = StandardAxis(e.input);
            if (!axis) return false;
            out.kind = PortEvent::PadMoved;
            out.axis = *axis;
            out.value = PadValue(e.value);
            return true;
        }
        case PageEvent::TouchDown:
        case PageEvent::TouchUp: {
            // Esc is the one key of both players a touch control also has.
            const std::optional<Action> action =
                e.code == "escape" ? std::optional<Action>(Action::Escape) : ActionNamed(e.code);
            if (!action || e.pad < 1 || e.pad > 2) return false;
            const TouchKey key = TouchKeyOf(e.pad, *action);
            if (key.usage == 0) return false;
            out.kind = e.kind == PageEvent::TouchDown ? PortEvent::KeyDown : PortEvent::KeyUp;
            out.pad = 0;
            out.usage = key.usage;
            out.label = key.label;
            return true;
        }
    }
    return false;
}

// Only the boxes that changed are coloured and handed to the page, which
// copies them into the one picture it paints from.
void WebPort::Show(const uint8_t* pixels, const RowVersions& versions, int backdrop) {
    std::vector<ChangedBox> boxes =
        TakeChangedBoxes(pixels, versions, shown_.data(), kScreenWidth, shownVersions_, kMostBoxes);
    if (backdrop != shownBackdrop_) boxes = {{0, 0, kScreenWidth, kScreenHeight}};  // every colour 0 changes
    shownBackdrop_ = backdrop;
    if (boxes.empty()) return;
    boxes_.clear();
    for (const ChangedBox& b : boxes) {
        for (int y = b.y; y < b.y + b.h; ++y) {
            const size_t row = static_cast<size_t>(y) * kScreenWidth;
            for (size_t i = row + b.x; i < row + b.x + b.w; ++i) {
                const uint32_t rgb = kPalette[pixels[i] == 0 ? backdrop : pixels[i]];
                // The canvas takes bytes red, green, blue, alpha.
                rgba_[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
            }
        }
        boxes_.insert(boxes_.end(), {b.x, b.y, b.w, b.h});
    }
    page_frame(rgba_.data(), boxes_.data(), static_cast<int>(boxes.size()));
}

}  // namespace

WebPlatform::WebPlatform(MachineOptions options) : Machine(std::make_unique<WebPort>(*this), std::move(options)) {}

void WebPlatform::CloseScreen() {
    if (ScreenOpen()) ShowFrameNow();
    Machine::CloseScreen();
}

void WebPlatform::Finish(bool refused) {
    if (ScreenOpen()) ShowFrameNow();
    page_ended(refused);
}

}  // namespace spaceduel
