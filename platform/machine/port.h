#pragma once
// What a port (the window, the page) gives the machine. The machine
// (machine.h) is the PC itself: the players' controls and their repeats,
// the type-ahead, the pads' seats, the duel's pace, the effects' clock,
// watching a recording, the pause and the sound switch, and the four calls
// the game reads keys and waits with. A port is the thin rest, the part
// that knows a window system or a browser:
//
//   Now             the time; every other time here is on this clock
//   Sleep           a short sleep that nothing needs to wake: the last
//                   millisecond of a wait, the duel running ahead
//   Await           a sleep that the next event ends at once: the machine
//                   blocks in it whenever it waits for a player
//   ShortestSleep   a sleep any shorter costs more than it saves (the duel
//                   batches its sleeps to at least this)
//   Gather          what arrived since the last look is fetched (a pad
//                   that sends no events of its own is read here); a page
//                   hands its thread back here when it has not for a while
//   NextEvent       the players' events, oldest first, as PortEvents
//   HeldModifiers   the modifier keys held now, for a held key's repeats
//   Open, Close     the screen: false with the reason when it cannot open
//   Show            a frame of palette indices, colour 0 as the backdrop,
//                   with the picture's row counts, so that only what
//                   changed is sent
//   FramePeriod     no frame is shown more often: the machine holds a
//                   frame that must be seen (a 10 ms flash) until then
//   SetOverlay      the signs over the picture, never part of it
//   Speak           a change of the speaker at a time of Now's clock, which
//                   may be a little ahead: it is heard at that time plus
//                   the port's fixed latency
//   NextChore, Chores  the port's own timed work (a speaker device that
//                   rests after a silence), done when due
//   RunOver         the run ends at once: what the port must still do
//
// The port's own keys (full screen, a screenshot) never reach the machine;
// whatever the players press otherwise does, as PortEvents.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/indexed_frame.h"
#include "platform/pc/controls.h"
#include "platform/pc/device_clock.h"
#include "platform/pc/key_bindings.h"
#include "platform/pc/key_table.h"
#include "platform/pc/tone_renderer.h"

namespace spaceduel {

enum class SoundSign { None, Off, On };

// What is laid over the game's picture: the paused sign over a dimmed
// picture, the speaker's sign after it was switched, a message (of a
// network duel) on a dark band, and short signs in words (what the pause
// wants, a screenshot's name, the computer's seat), each on a dark box.
struct OverlayState {
    bool paused = false;
    SoundSign sound = SoundSign::None;
    std::vector<uint8_t> message;  // 640 x 480, lit where non-zero; empty: none
    std::vector<uint8_t> signs;    // likewise
    bool Empty() const { return !paused && sound == SoundSign::None && message.empty() && signs.empty(); }
    bool operator==(const OverlayState&) const = default;
};

// Something a player did, in the machine's terms.
struct PortEvent {
    enum Kind {
        KeyDown,  // a physical key went down (the system's own repeats are not passed on)
        KeyUp,
        PadPlugged,  // a game controller came: `pad` names it from now on, `identity` tells it from others
        PadPulled,
        PadDown,  // one of its buttons, `button`
        PadUp,
        PadMoved,  // one of its axes, `axis`, to `value` (Controls::PadMoved's range)
        Away,      // the window lost the keyboard, the page was hidden: what is held is let go, and the
                   // machine pauses (nobody plays a game they cannot see the keys of)
        KeysGone,  // the keyboard went elsewhere a moment: what is held is let go
        Quit,      // the port's own way to the game's Ctrl-Q (a key some browsers keep, a button)
        Closed,    // the window was closed: the run ends at once
    };
    Kind kind = KeyDown;
    int usage = 0;       // the key's USB HID usage
    char32_t label = 0;  // what the player's layout prints on it; 0 for none
    KeyModifiers mods;   // held at the event
    int pad = 0;
    std::string identity;
    PadButton button = PadButton::A;
    Controls::PadAxis axis = Controls::PadAxis::StickX;
    int value = 0;
};

class Port {
public:
    static constexpr Nanos kNever = INT64_MAX;

    virtual ~Port() = default;

    virtual Nanos Now() = 0;
    virtual void Sleep(Nanos span) = 0;
    // Until `until`, or until an event comes; the port counts its waits in
    // whole milliseconds, rounded either way, and may wake one late.
    virtual void Await(Nanos until) = 0;
    virtual Nanos ShortestSleep() const = 0;

    virtual void Gather() {}
    virtual bool NextEvent(PortEvent& event) = 0;
    virtual KeyModifiers HeldModifiers() = 0;

    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;
    virtual void Show(const uint8_t* pixels, const RowVersions& versions, int backdrop) = 0;
    virtual Nanos FramePeriod() const = 0;
    virtual void SetOverlay(const OverlayState& state) = 0;

    virtual void Speak(Nanos at, SpeakerChange::What what, int hz = 0) = 0;

    virtual Nanos NextChore() const { return kNever; }
    virtual void Chores(Nanos /*now*/) {}

    // May not return (a page stays as it is until it is closed); the
    // machine ends the program when it does.
    virtual void RunOver() {}
};

}  // namespace spaceduel
