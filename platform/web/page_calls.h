#pragma once
// The calls between the web platform and its page (web/page.js), the one
// place that knows the page's names. Times are the page's milliseconds
// (performance.now()), the clock the platform runs on.

#include <cstdint>
#include <string>

namespace spaceduel {

// What the page saw happen, oldest first.
struct PageEvent {
    enum Kind {
        KeyDown = 1,  // a physical key went down (the system's repeats are not passed on)
        KeyUp,
        Hidden,        // the tab was hidden or the page put away
        Blur,          // the page lost the keyboard (another window): the run pauses as the window's does
        Quit,          // F10 or the page's button: the game's Ctrl-Q
        PadConnected,  // a game controller of the standard layout came
        PadGone,
        PadButtonChanged,  // one of its buttons: `input` in the standard layout, `value` 0..1
        PadAxisMoved,      // one of its axes: `input` in the standard layout, `value` -1..1
        TouchDown,         // a touch control went down: player `pad` (1 or 2), its action named in `code`
        TouchUp,
    };
    Kind kind = KeyDown;
    std::string code;    // the DOM's `code` of the key; a pad's name and place; a touch control's action
    char32_t label = 0;  // what the layout prints on it, lower case; 0 for none
    int modifiers = 0;   // kPage* bits held at the event
    int pad = 0;         // the pad's place among the browser's pads; a touch control's player
    int input = 0;
    double value = 0;
};

inline constexpr int kPageShift = 1;
inline constexpr int kPageCtrl = 2;
inline constexpr int kPageAlt = 4;
inline constexpr int kPageNumLock = 8;

// The next event; false when none is waiting.
bool page_next_event(PageEvent& event);

}  // namespace spaceduel

extern "C" {  // defined by EM_JS
void page_open();
// The frame as 640 x 480 RGBA bytes, of which only `count` boxes (x, y,
// width, height each) changed; the page takes them into its picture and
// paints them at once.
void page_frame(const uint32_t* rgba, const int32_t* boxes, int count);
int page_modifiers();   // the kPage* bits held now
void page_poll_pads();  // the pads' changes since the last look become events
// The speaker sounds `hz` from time `atMs` on, or falls silent for 0.
void page_tone(int hz, double atMs);
// The speaker is silenced (the sound off, a pause) or given back.
void page_silence(bool silent, double atMs);
// The signs over the picture: the pause, and the sound (0 none, 1 on, 2 off).
void page_signs(bool paused, int sound);
// A room for a duel against a friend is made: its code and the duel's, for
// the page to show with its link (the duel's code in the link's fragment,
// which browsers send nowhere).
void page_room_invitation(const char* room, const char* duel);
// A line for the player beside the picture, where the window lays its
// messages over it (a network duel's waits); "" takes it away.
void page_say(const char* line);
// Hands the thread to the page: for as short a time as it can; for `ms`;
// for about `ms` or until the next event (a pad's press too), whichever is
// sooner.
void page_yield();
void page_sleep(int ms);
void page_rest(int ms);
void page_polls(double polls);  // the run's poll count, for the page's figures
// The seats the computer plays in this run: the page gives its touch
// controls to the others.
void page_computer_seats(bool one, bool two);
// The title menu chose the next run: its words as an address gives them,
// one a line ("computer=2\nlevel=hard"); "watch" for the page's own file
// picker; none for leaving. The menu's instance is over.
void page_menu_chose(const char* words);
// What the title menu remembers (menu/menu_memory.h), as the page keeps
// it: its size in bytes with the ending NUL, and the text into `into` (of
// `size` bytes, cut short where it is smaller). The page keeps a new one
// for every run after it; false when the browser gives it no storage, so
// that it lasts only until the page closes. A line of what the game could
// not read of it goes to the browser's console, each line once a page.
int page_memory_size();
void page_memory(char* into, int size);
bool page_keep_memory(const char* text);
void page_memory_problem(const char* line);
// The speaker's loudness for this run, 0 (off) to 100.
void page_volume(int volume);
// The players' own keys play this run: the page says so, as the hangar's
// screens show the default keys.
void page_own_keys();
// The game is over; `refused` when it did not run (a recording that cannot
// be watched, an option it cannot take), which its line on standard error
// has said.
void page_ended(bool refused);
}
