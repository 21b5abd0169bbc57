/*
 * Settles which key or pad button plays each action, and turns the result into a lookup from the
 * pressed key to the key it plays. The defaults are found by searching the key table for the codes
 * the game expects. Choose lays the players' choices over them and sends clashing ones back, for
 * the keyboard and the pads alike. KeyMap then compares the settled keys with the defaults and
 * stores just the differences. Names are matched to numbers in any letter case.
 */
#include "platform/pc/key_bindings.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "platform/pc/key_table.h"

namespace spaceduel {

namespace {

struct NamedKey {
    const char* name;
    int usage;
};

// The keys that can be bound, by USB HID usage; letters and digits come
// from their characters. The first name of a key is the one it is called by.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 40},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"-", 45},
    {"Equals", 46},
    {"=", 46},
    {"LeftBracket", 47},
    {"[", 47},
    {"RightBracket", 48},
    {"]", 48},
    {"Backslash", 49},
    {"\\", 49},
    {"Semicolon", 51},
    {"Apostrophe", 52},
    {"'", 52},
    {"Grave", 53},
    {"`", 53},
    {"Comma", 54},
    {",", 54},
    {"Period", 55},
    {".", 55},
    {"Slash", 56},
    {"/", 56},
    {"F1", 58},
    {"F2", 59},
    {"F3", 60},
    {"F4", 61},
    {"F5", 62},
    {"F6", 63},
    {"F7", 64},
    {"F10", 67},
    {"Insert", 73},
    {"Home", 74},
    {"PgUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PgDn", 78},
    {"Right", 79},
    {"Left", 80},
    {"Down", 81},
    {"Up", 82},
    {"KeypadDivide", 84},
    {"KeypadMultiply", 85},
    {"KeypadMinus", 86},
    {"KeypadPlus", 87},
    {"KeypadEnter", 88},
    {"Keypad1", 89},
    {"Keypad2", 90},
    {"Keypad3", 91},
    {"Keypad4", 92},
    {"Keypad5", 93},
    {"Keypad6", 94},
    {"Keypad7", 95},
    {"Keypad8", 96},
    {"Keypad9", 97},
    {"Keypad0", 98},
    {"KeypadPeriod", 99},
};

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts keep a character above 127 from reaching std::tolower as a negative int, which is
// undefined.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr int kDigit1 = 30;  // the digit row's 1; 0 comes after 9

// SDL's names of a game controller's buttons, in PadButton's order.
constexpr const char* kPadButtonNames[kPadButtonCount] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "misc1",
    "paddle1",
    "paddle2",
    "paddle3",
    "paddle4",
    "touchpad",
    "lefttrigger",
    "righttrigger",
};

// Needs a lower-case letter: 'w' gives 4 + 22 = 26.
constexpr int Letter(char c) { return usage::kA + (c - 'a'); }

ChosenKeys Choose(const ActionKeys& defaults, const std::vector<KeyChoice>& choices, bool playersShare);

// The first key by usage that gives `codes` unshifted: the main block's keys
// come before the keypad's that give the same codes.
int KeyGiving(KeyCodes codes) {
    // No modifiers also means Num Lock off, so keypad 1 (89) gives the same codes as End (77), and
    // End is met first.
    for (int hidUsage = 0; hidUsage < usage::kLeftCtrl; ++hidUsage)
        if (TranslateKey(hidUsage, {}) == codes) return hidUsage;
    return 0;
}

}  // namespace

const ActionKeys& DefaultKeys() {
    // Built on the first call and kept, so the returned reference stays good for later callers.
    // DefaultKeyCodes counts players from 1, hence the + 1.
    static const ActionKeys keys = [] {
        ActionKeys k{};
        for (size_t p = 0; p < kPlayerCount; ++p)
            for (size_t a = 0; a < kPlayerActionCount; ++a)
                k[p][a] = KeyGiving(DefaultKeyCodes(static_cast<int>(p) + 1, static_cast<Action>(a)));
        return k;
    }();
    return keys;
}

const ActionKeys& DefaultPadButtons() {
    // The columns are indexed by Action's values, so they must follow that enum's order.
    constexpr auto a = static_cast<int>(PadButton::A), x = static_cast<int>(PadButton::X),
                   y = static_cast<int>(PadButton::Y), left = static_cast<int>(PadButton::LeftShoulder),
                   right = static_cast<int>(PadButton::RightShoulder);
    // Turning, thrust and brake are the d-pad's and the stick's.
    static const ActionKeys buttons = {{
        {kNoButton, kNoButton, kNoButton, kNoButton, right, left, x, y, a},
        {kNoButton, kNoButton, kNoButton, kNoButton, right, left, x, y, a},
    }};
    return buttons;
}

// A button that cannot be bound counts as an unknown name: "start" is in the name table yet gives
// nothing here.
std::optional<int> PadButtonNamed(std::string_view name) {
    for (int b = 0; b < kPadButtonCount; ++b) {
        const auto button = static_cast<PadButton>(b);
        if (Bindable(button) && SameWord(name, PadButtonName(button))) return b;
    }
    return std::nullopt;
}

// Takes a real button only: kNoButton would index outside the table.
const char* PadButtonName(PadButton button) { return kPadButtonNames[static_cast<size_t>(button)]; }

bool Bindable(PadButton button) {
    switch (button) {
        case PadButton::Back:
        case PadButton::Start:
        case PadButton::Guide:
        case PadButton::DpadUp:
        case PadButton::DpadDown:
        case PadButton::DpadLeft:
        case PadButton::DpadRight: return false;
        default: return true;
    }
}

ChosenKeys ChoosePadButtons(const std::vector<KeyChoice>& choices) {
    return Choose(DefaultPadButtons(), choices, false);
}

const char* ActionName(Action action) { return kActions[static_cast<size_t>(action)].name; }

std::optional<Action> ActionNamed(std::string_view name) {
    for (int i = 0; i < kPlayerActionCount; ++i) {
        if (SameWord(name, kActions[i].name)) return kActions[i].action;
    }
    return std::nullopt;
}

std::optional<int> KeyNamed(std::string_view name) {
    // Letters and digits are computed: '3' gives 30 + 2 = 32. Other single characters, such as a
    // comma, go on to the table.
    if (name.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (c >= 'a' && c <= 'z') return Letter(c);
        if (c >= '1' && c <= '9') return kDigit1 + (c - '1');
        if (c == '0') return kDigit1 + 9;
    }
    for (const NamedKey& key : kNamedKeys) {
        if (SameWord(name, key.name)) return key.usage;
    }
    return std::nullopt;
}

std::string KeyName(int hidUsage) {
    if (hidUsage >= usage::kA && hidUsage <= usage::kZ) return {static_cast<char>('a' + hidUsage - usage::kA)};
    if (hidUsage >= kDigit1 && hidUsage < kDigit1 + 9) return {static_cast<char>('1' + hidUsage - kDigit1)};
    if (hidUsage == kDigit1 + 9) return "0";
    for (const NamedKey& key : kNamedKeys) {
        if (key.usage == hidUsage) return key.name;
    }
    return "key " + std::to_string(hidUsage);
}

namespace {

// Puts every choice in place first, then takes back those that clash until a whole pass refuses
// none. With playersShare a key is checked against both players' actions, otherwise against the
// choosing player's own. Each choice's player and action must be in range, as they serve as
// indexes unchecked.
ChosenKeys Choose(const ActionKeys& defaults, const std::vector<KeyChoice>& choices, bool playersShare) {
    ChosenKeys chosen{defaults, {}};
    // Which choice stands for each action; -1: the default.
    std::array<std::array<int, kPlayerActionCount>, kPlayerCount> standing{};
    for (auto& player : standing) player.fill(-1);
    for (size_t i = 0; i < choices.size(); ++i) {
        const KeyChoice& c = choices[i];
        // A later choice for the same action replaces the earlier one, which then no longer stands
        // and is not reported as refused.
        standing[static_cast<size_t>(c.player)][static_cast<size_t>(c.action)] = static_cast<int>(i);
        chosen.keys[static_cast<size_t>(c.player)][static_cast<size_t>(c.action)] = c.key;
    }
    std::vector<std::optional<RefusedChoice>> refused(choices.size());
    // A choice gives way to a default and to a choice written before it;
    // each refusal brings a default back, so look again until nothing moves.
    for (bool moved = true; moved;) {
        // Say choice 0 puts action X on the default key of Y, and choice 1 puts Y on the default
        // key of Z. The first pass lets 0 stand and refuses 1, so Y gets its default back; the
        // second refuses 0; the third changes nothing. A refused choice never stands again, so the
        // loop ends.
        moved = false;
        for (size_t i = 0; i < choices.size(); ++i) {
            const KeyChoice& c = choices[i];
            const auto p = static_cast<size_t>(c.player), a = static_cast<size_t>(c.action);
            if (standing[p][a] != static_cast<int>(i)) continue;
            for (size_t q = 0; q < kPlayerCount && standing[p][a] == static_cast<int>(i); ++q) {
                if (!playersShare && q != p) continue;
                for (size_t b = 0; b < kPlayerActionCount; ++b) {
                    if ((q == p && b == a) || chosen.keys[q][b] != c.key) continue;
                    const int other = standing[q][b];
                    // The other is a later choice, so it is the one to give way when its own turn
                    // comes.
                    if (other != -1 && other > static_cast<int>(i)) continue;
                    refused[i] = RefusedChoice{c, static_cast<int>(q), static_cast<Action>(b)};
                    standing[p][a] = -1;
                    chosen.keys[p][a] = defaults[p][a];
                    moved = true;
                    break;
                }
            }
        }
    }
    for (const auto& r : refused) {
        if (r) chosen.refused.push_back(*r);
    }
    return chosen;
}

}  // namespace

ChosenKeys ChooseKeys(const std::vector<KeyChoice>& choices) { return Choose(DefaultKeys(), choices, true); }

KeyMap::KeyMap(const ActionKeys& keys) {
    const ActionKeys& defaults = DefaultKeys();
    for (size_t p = 0; p < kPlayerCount; ++p) {
        for (size_t a = 0; a < kPlayerActionCount; ++a) {
            if (keys[p][a] == defaults[p][a]) continue;
            // Its own key plays nothing unless another action comes to it.
            moved_.emplace(defaults[p][a], 0);
        }
    }
    // The zeros are all in by now and are overwritten here: if two actions swap keys 4 and 7, both
    // keys start at 0 and end as 4 to 7 and 7 to 4. Each key should belong to one action, since a
    // second would replace the first's entry.
    for (size_t p = 0; p < kPlayerCount; ++p) {
        for (size_t a = 0; a < kPlayerActionCount; ++a) {
            if (keys[p][a] != defaults[p][a]) moved_[keys[p][a]] = defaults[p][a];
        }
    }
}

int KeyMap::Map(int key) const {
    const auto it = moved_.find(key);
    return it == moved_.end() ? key : it->second;
}

}  // namespace spaceduel
