#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/duel_pace.h"
#include "core/key_codes.h"
#include "platform/palette.h"
#include "platform/pc/key_table.h"
#include "platform/screen.h"
#include "platform/web/dom_key_codes.h"
#include "platform/web/standard_gamepad.h"

namespace spaceduel {

namespace {

// The page must have its thread back this often, or keys wait and frames
// are not painted.
constexpr Nanos kYieldPeriod = 16 * kNanosPerMs;
// A rest in the page costs a timer, which browsers hold to a few
// milliseconds at least: shorter waits than this are spun.
constexpr Nanos kShortestRest = 6 * kNanosPerMs;
// A rest ends this long before its time, and the rest is spun: timers
// overshoot.
constexpr Nanos kRestEarly = 5 * kNanosPerMs;
// Behind the schedule by more than this, the loop was busy with an effect
// (sounds, a flash): the duel goes on from now instead of racing to catch up.
constexpr Nanos kPaceRestartBehind = 5 * kNanosPerMs;
// The clock is read every so many polls (178 us of the duel), not at every one.
constexpr int64_t kPollsPerClockRead = 16;
// How often the poll loop looks at the page's events.
constexpr Nanos kPumpPeriod = 4 * kNanosPerMs;
// The canvas is given a new frame at most this often; the page paints the
// latest at each display frame, and a frame given is painted at least once.
constexpr Nanos kFramePeriod = 8 * kNanosPerMs;
// The speaker's sign stays this long after the sound was switched.
constexpr Nanos kSoundSignShown = 1500 * kNanosPerMs;
static_assert(kPollsPerClockRead % WatchPlayback::kSpeedUp == 0);
// The last picture of a watched recording stays this long before the end.
constexpr Nanos kWatchLastPicture = 1500 * kNanosPerMs;

// The PC keys the page itself looks at, by HID usage.
constexpr int kUsageEsc = 41;
constexpr int kUsageTab = 43;
constexpr int kUsageF8 = 65;
constexpr int kUsageF9 = 66;
constexpr int kUsagePause = 72;

Nanos HostNow() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }
double Ms(Nanos t) { return static_cast<double>(t) / 1e6; }

KeyModifiers Modifiers(int bits) {
    KeyModifiers m;
    m.shift = (bits & kPageShift) != 0;
    m.ctrl = (bits & kPageCtrl) != 0;
    m.alt = (bits & kPageAlt) != 0;
    m.numLock = (bits & kPageNumLock) != 0;
    return m;
}

}  // namespace

WebPlatform::WebPlatform()
    : rgba_(static_cast<size_t>(kScreenWidth) * kScreenHeight),
      pace_(kDuelPollsPerSecond, kNanosPerMs, kPaceRestartBehind) {}

void WebPlatform::OpenScreen() {
    backdrop_ = 0;
    if (!open_) page_open();
    open_ = true;
    Screen().MarkSeen();
    shownBackdrop_ = -1;  // the first picture goes to the canvas whatever it is
    nextFrameAt_ = 0;
    lastYield_ = HostNow();
}

void WebPlatform::CloseScreen() {
    Present(HostNow(), true);
    open_ = false;
}

void WebPlatform::Finish() {
    Present(HostNow(), true);
    page_ended();
}

// The run is over outside the game (the recording watched to its end): the
// page says so, and the game goes no further; the page stays until it is
// closed or reloaded.
void WebPlatform::EndRun() {
    Finish();
    for (;;) page_rest(1000);
}

// ---- the page's thread --------------------------------------------------

void WebPlatform::Rest(Nanos until) {
    const Nanos now = HostNow();
    const int ms = static_cast<int>(std::clamp<Nanos>((until - now) / kNanosPerMs, 0, 1000));
    page_rest(ms);
    lastYield_ = HostNow();
}

void WebPlatform::Pump(Nanos now, bool force) {
    if (!force && now < nextPump_) return;
    nextPump_ = now + kPumpPeriod;
    if (now - lastYield_ >= kYieldPeriod) {
        page_yield();
        lastYield_ = now = HostNow();
    }
    page_poll_pads();
    HandleEvents(now);
    now = HostNow();
    const int mods = page_modifiers();
    for (KeyCodes key : controls_.Due(now, Modifiers(mods))) typeAhead_.Push(key);  // a full buffer drops the key
    if (signUntil_ != 0 && now >= signUntil_) {
        signUntil_ = 0;
        ShowSigns();
    }
    Present(now, false);
    page_polls(static_cast<double>(Polls()));
}

void WebPlatform::HandleEvents(Nanos now) {
    PageEvent e;
    while (page_next_event(e)) {
        const int usage = HidUsageOfDomCode(e.code);
        switch (e.kind) {
            case PageEvent::KeyDown:
                if (usage == kUsagePause || usage == kUsageF9) {
                    Pause();
                    break;
                }
                if (usage == kUsageF8) {
                    soundOff_ = !soundOff_;
                    page_silence(soundOff_, Ms(now));
                    signUntil_ = now + kSoundSignShown;
                    ShowSigns();
                    break;
                }
                if (watching_) {
                    // The keyboard only steers the watching.
                    if (usage == kUsageEsc) EndRun();
                    if (usage == kUsageTab) playback_.SetFast(true, now);
                    break;
                }
                if (const KeyCodes codes = controls_.KeyDown(usage, e.label, Modifiers(e.modifiers), now); codes.count)
                    typeAhead_.Push(codes);  // a full buffer drops the key
                break;
            case PageEvent::KeyUp:
                if (usage == kUsageTab && playback_.Fast()) playback_.SetFast(false, now);
                controls_.KeyUp(usage);
                break;
            case PageEvent::Hidden:
                controls_.ReleaseAll();  // their key-ups go elsewhere now
                if (!paused_) Pause();   // nobody plays a game they cannot see
                break;
            case PageEvent::Blur: controls_.ReleaseAll(); break;
            case PageEvent::Quit:
                if (watching_) EndRun();
                typeAhead_.Push(KeyCodes::Plain(kCtrlQ));
                break;
            default: PadEvent(e, now, !watching_); break;
        }
    }
}

bool WebPlatform::PadEvent(const PageEvent& e, Nanos now, bool deliver) {
    const auto seat = padPlayers_.find(e.pad);
    const int player = seat == padPlayers_.end() ? -1 : seat->second;
    KeyCodes codes;
    bool press = false;
    switch (e.kind) {
        case PageEvent::PadConnected: padPlayers_[e.pad] = seats_.Connect(e.code); break;
        case PageEvent::PadGone:
            controls_.PadGone(player);
            seats_.Disconnect(player);
            padPlayers_.erase(e.pad);
            break;
        case PageEvent::PadButtonChanged: {
            const PadInput input = StandardButton(e.input);
            if (input.axis) {
                codes = controls_.PadMoved(player, *input.axis, PadValue(e.value), now);
            } else if (input.button && e.value > 0.5) {
                codes = controls_.PadDown(player, *input.button, now);
                press = true;
            } else if (input.button) {
                controls_.PadUp(player, *input.button);
            }
            break;
        }
        case PageEvent::PadAxisMoved:
            if (const auto axis = StandardAxis(e.input))
                codes = controls_.PadMoved(player, *axis, PadValue(e.value), now);
            break;
        default: break;
    }
    if (deliver && codes.count > 0) typeAhead_.Push(codes);  // a full buffer drops the key
    return press;
}

void WebPlatform::Present(Nanos now, bool force) {
    const bool changed = Screen().Changed() || backdrop_ != shownBackdrop_;
    if (!changed || (!force && now < nextFrameAt_)) return;
    const std::vector<uint8_t>& pixels = Screen().Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t rgb = kPalette[pixels[i] == 0 ? backdrop_ : pixels[i]];
        // The canvas takes bytes red, green, blue, alpha.
        rgba_[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
    }
    page_frame(rgba_.data());
    Screen().MarkSeen();
    shownBackdrop_ = backdrop_;
    nextFrameAt_ = now + kFramePeriod;
}

void WebPlatform::ShowSigns() {
    const int sound = signUntil_ == 0 ? 0 : (soundOff_ ? 2 : 1);
    page_signs(paused_, sound);
}

// A pause key, or the tab hidden, stops the whole machine until the next key
// press or pad button, which is swallowed (F8 does its work meanwhile); the
// page says so over the picture. The game sees nothing of it: afterwards the
// tone, the waits and the duel's pace go on from where they stood.
void WebPlatform::Pause() {
    const Nanos start = HostNow();
    paused_ = true;
    page_silence(true, Ms(start));
    Present(start, true);
    ShowSigns();
    bool quit = false;
    for (bool over = false; !over;) {
        page_rest(100);
        const Nanos now = HostNow();
        if (signUntil_ != 0 && now >= signUntil_) {
            signUntil_ = 0;
            ShowSigns();
        }
        page_poll_pads();
        PageEvent e;
        while (!over && page_next_event(e)) {
            if (e.kind >= PageEvent::PadConnected) {
                if (PadEvent(e, now, false)) over = true;  // a pad's button ends it too
                continue;
            }
            const int usage = HidUsageOfDomCode(e.code);
            if (e.kind == PageEvent::KeyUp) controls_.KeyUp(usage);
            if (e.kind == PageEvent::Quit) quit = over = true;
            if (e.kind != PageEvent::KeyDown) continue;
            if (usage == kUsageF8) {
                soundOff_ = !soundOff_;
                signUntil_ = now + kSoundSignShown;
                ShowSigns();
            } else {
                over = true;
            }
        }
    }
    paused_ = false;
    ShowSigns();
    const Nanos now = HostNow();
    pausedTotal_ += now - start;
    controls_.Delay(now - start);
    pace_.Restart(now);
    playback_.Resume(now);  // a pause stops the recording's time too
    lastYield_ = now;
    page_silence(soundOff_, Ms(now));
    if (quit) {
        if (watching_) EndRun();
        typeAhead_.Push(KeyCodes::Plain(kCtrlQ));
    }
}

// ---- watching a recording -------------------------------------------------

void WebPlatform::Watch(std::vector<WatchedKey> keys, int64_t endPoll) {
    watching_ = true;
    playback_.Start(std::move(keys), endPoll, HostNow());
}

bool WebPlatform::WatchedKeyDue(int64_t poll) {
    if (playback_.Over(poll)) {
        const Nanos until = HostNow() + kWatchLastPicture;
        for (Nanos now = HostNow(); now < until; now = HostNow()) {
            Pump(now, true);
            Rest(until);
        }
        EndRun();
    }
    return playback_.DueByPoll(poll);
}

uint8_t WebPlatform::NextWatchedKey() {
    if (playback_.UsedUp()) {
        WatchedKeyDue(INT64_MAX);  // the last picture stays a moment, then the end
        EndRun();
    }
    if (!playback_.FoundByPoll()) {
        // A blocking screen: the player's pause before this key.
        Present(HostNow(), true);
        for (;;) {
            const Nanos now = HostNow();
            Pump(now, true);
            const Nanos left = playback_.HostTimeLeft(now);
            if (left <= 0) break;
            Rest(now + std::min<Nanos>(left, 100 * kNanosPerMs));
        }
    }
    return playback_.Take(HostNow());
}

// ---- keyboard -------------------------------------------------------------

bool WebPlatform::KeyWaitingAt(int64_t poll) {
    if (++unclockedPolls_ < kPollsPerClockRead) return watching_ ? WatchedKeyDue(poll) : !typeAhead_.Empty();
    unclockedPolls_ = 0;
    Nanos now = HostNow();
    // Fewer polls on the schedule run the duel faster.
    const int64_t scheduled = playback_.Fast() ? kPollsPerClockRead / WatchPlayback::kSpeedUp : kPollsPerClockRead;
    if (const Nanos ahead = pace_.Poll(now, scheduled); ahead > 0) {
        const Nanos until = now + ahead;
        if (ahead >= kShortestRest) Rest(until - kRestEarly);
        while (HostNow() < until) {}  // the rest is spun: a timer this short overshoots
        now = HostNow();
    }
    Pump(now, false);
    return watching_ ? WatchedKeyDue(poll) : !typeAhead_.Empty();
}

// The duel's polls while no key waits: their time on the schedule is rested
// through in the page, which wakes the game for a key at once. A key that
// comes early ends the stretch at the polls that have passed, and the
// schedule goes on from then.
int64_t WebPlatform::QuietPolls(int64_t most) {
    if (watching_ || !typeAhead_.Empty() || most < kPollsPerClockRead) return 0;
    const Nanos start = HostNow();
    const Nanos until = start + pace_.Poll(start, most);
    for (Nanos now = start;; now = HostNow()) {
        Pump(now, true);
        if (!typeAhead_.Empty()) return pace_.CutShort(HostNow(), until, most);
        now = HostNow();
        if (now >= until) return most;
        Nanos wake = std::min(until, controls_.NextDue());
        if (wake - now >= kShortestRest) Rest(wake - kRestEarly);
    }
}

uint8_t WebPlatform::NextKey() {
    if (watching_) return NextWatchedKey();
    Pump(HostNow(), true);
    if (!typeAhead_.Empty()) return typeAhead_.Pop();
    Present(HostNow(), true);
    for (;;) {
        const Nanos now = HostNow();
        Pump(now, true);
        if (!typeAhead_.Empty()) return typeAhead_.Pop();
        // Rest in the page until a key, a held key's repeat or a sign's end.
        Nanos wake = std::min(controls_.NextDue(), now + 250 * kNanosPerMs);
        if (signUntil_ != 0) wake = std::min(wake, signUntil_);
        Rest(wake);
    }
}

// ---- speaker and waits ------------------------------------------------------

void WebPlatform::ToneOn(int hz) {
    if (hz <= 18) return;
    page_tone(hz, Ms(HostNow()));
}

void WebPlatform::ToneOff() { page_tone(0, Ms(HostNow())); }

void WebPlatform::WaitMs(int ms) {
    const Nanos start = HostNow();
    const Nanos length = playback_.Scaled(std::max(ms, 0) * kNanosPerMs);
    const Nanos pausedAtStart = pausedTotal_;
    Present(start, true);
    Pump(start, true);
    for (;;) {
        const Nanos now = HostNow();
        Pump(now, false);
        // A pause stops the wait's clock too.
        const Nanos left = start + length + (pausedTotal_ - pausedAtStart) - now;
        if (left <= 0) return;
        if (left >= kShortestRest) Rest(now + left - kRestEarly);
    }
}

}  // namespace spaceduel
