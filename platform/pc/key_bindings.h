#pragma once
// The keys the players' actions are played with on a PC. A player may put
// an action on a key of their own; that key then gives the codes of the
// action's own key, so the game, its screens and its recordings know only
// the keys they always knew. Keys are named by their USB HID usage, letters
// by the letter's key wherever the layout puts it.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/default_keys.h"

namespace spaceduel {

inline constexpr int kPlayerCount = 2;

// The keys of both players' actions: [player 0 or 1][action].
using ActionKeys = std::array<std::array<int, kPlayerActionCount>, kPlayerCount>;

// The keys that give the codes of the game's own keys (core/default_keys.h).
const ActionKeys& DefaultKeys();

// An action's name in the settings file ("turn_left", "special1", ...), and
// back; names are compared in any case.
const char* ActionName(Action action);
std::optional<Action> ActionNamed(std::string_view name);

// A key a player can put an action on, by its name ("w", "Up", "PgDn",
// "Keypad5", "Comma" or ","; any case), and back. The keys of the window
// (Pause, F8, F9, F11, F12), Esc and the modifiers are nobody's to take.
std::optional<int> KeyNamed(std::string_view name);
std::string KeyName(int hidUsage);

// An action a player wants on another key.
struct KeyChoice {
    int player;  // 0 or 1
    Action action;
    int key;
};

// A game controller's buttons, as SDL knows them; the triggers count as
// buttons once pressed half way.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    LeftTrigger,
    RightTrigger,
};
inline constexpr int kPadButtonCount = 23;
inline constexpr int kNoButton = -1;  // an action no pad button plays

// Each player's pad buttons, as ActionKeys of PadButton values (kNoButton
// for none): confirm on A, the weapons on the shoulders (right on the right),
// the specials on X and Y. Start and Back are Esc; the d-pad and the left
// stick turn, thrust (up) and brake (down), and none of these can be bound.
const ActionKeys& DefaultPadButtons();
// SDL's names ("a", "leftshoulder", "righttrigger", ...; any case) of the
// buttons an action can be put on, and back.
std::optional<int> PadButtonNamed(std::string_view name);
const char* PadButtonName(PadButton button);
bool Bindable(PadButton button);

// A key or a pad's button as itself, whatever action it plays: for a
// player choosing their own keys.
struct Press {
    bool pad = false;    // a pad's button, not a key
    int player = -1;     // the pad's player (0 or 1); -1 for a key, or a pad that plays nobody
    int key = 0;         // the key's USB HID usage, or the PadButton
    bool cancel = false;  // Esc, or a pad's Start or Back: no choice made
};

// A choice that could not stand, and the action already on its key.
struct RefusedChoice {
    KeyChoice choice;
    int otherPlayer;
    Action otherAction;
};

struct ChosenKeys {
    ActionKeys keys;                     // in force: the default where a choice was refused
    std::vector<RefusedChoice> refused;  // in the order of the choices
};

// Puts the choices in force. One key plays one action: a choice of a key
// that another action still has, chosen or its default, is refused, and its
// action keeps its default key (which may refuse yet another choice, of that
// default key).
ChosenKeys ChooseKeys(const std::vector<KeyChoice>& choices);
// The same for each player's pad, which is the player's own: a button plays
// one action of its player. KeyChoice::key is a PadButton value.
ChosenKeys ChoosePadButtons(const std::vector<KeyChoice>& choices);

// Where a key's press goes: to the key whose codes the game gets for it.
class KeyMap {
public:
    KeyMap() = default;  // every key is itself
    explicit KeyMap(const ActionKeys& keys);
    // The key whose codes a press of `key` gives; 0 for an action's own key
    // that has been moved elsewhere and plays nothing now.
    int Map(int key) const;

private:
    std::map<int, int> moved_;
};

}  // namespace spaceduel
