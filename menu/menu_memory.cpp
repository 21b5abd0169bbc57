/*
 * Writes the menu's memory as text and reads it back. The table kChoices pairs a reader with a
 * writer for the menu's own values, so MenuMemoryText and ReadMenuMemory walk the same names; key
 * and button bindings go out through BindingLines and come back through ReadControls. Reading
 * starts from a default MenuMemory and changes only what is accepted. MemoryAfter makes the memory
 * to write next from a finished menu's result.
 */
#include "menu/menu_memory.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

constexpr size_t kMostProblemsListed = 10;

// The choices of the menu itself, each written and read here once.
struct Choice {
    const char* name;    // section.name
    const char* wanted;  // what a value must be, for the line that says it is not
    // Returns false for a value it refuses and then leaves the memory as it was; ReadMenuMemory
    // relies on this when it says the default is kept.
    bool (*take)(std::string_view value, MenuMemory& into);
    std::string (*give)(const MenuMemory& from);
};

// from_chars skips no blanks and stops at the first character that does not fit, so the test of
// its end refuses "70x"; a number too big for int comes back as an error. With the range 0 to 100,
// "70" gives 70 and "101" gives nothing.
std::optional<int> WholeNumber(std::string_view text, int lowest, int highest) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || n < lowest || n > highest)
        return std::nullopt;
    return n;
}

// The order here is the order of the written lines, and a row's place is its index into the
// reader's record of names already given. The writers bring numbers into range first: a volume of
// 130 is written as 100, which the reader takes.
constexpr Choice kChoices[] = {
    {"menu.mode", "a way to play (two_players, computer, watch, ...)",
     [](std::string_view v, MenuMemory& m) {
         const std::optional<MenuMode> mode = MenuModeNamed(v);
         if (mode) m.choices.mode = *mode;
         return mode.has_value();
     },
     [](const MenuMemory& m) { return std::string(MenuModeName(m.choices.mode)); }},
    {"menu.level", "easy, normal or hard",
     [](std::string_view v, MenuMemory& m) {
         const std::optional<int> level = MenuLevelNamed(v);
         if (level) m.choices.level = *level;
         return level.has_value();
     },
     [](const MenuMemory& m) { return std::string(kMenuLevels[std::clamp(m.choices.level, 0, kMenuLevelCount - 1)]); }},
    {"menu.computer_seat", "1 or 2",
     [](std::string_view v, MenuMemory& m) {
         const std::optional<int> seat = WholeNumber(v, 1, 2);
         if (seat) m.choices.computerSeat = *seat;
         return seat.has_value();
     },
     [](const MenuMemory& m) { return std::string(m.choices.computerSeat == 1 ? "1" : "2"); }},
    {"sound.volume", "a whole number from 0 to 100",
     [](std::string_view v, MenuMemory& m) {
         const std::optional<int> volume = WholeNumber(v, 0, 100);
         if (volume) m.volume = *volume;
         return volume.has_value();
     },
     [](const MenuMemory& m) { return std::to_string(std::clamp(m.volume, 0, 100)); }},
    {"display.reduced_flashing", "true or false",
     [](std::string_view v, MenuMemory& m) {
         if (v != "true" && v != "false") return false;
         m.reducedFlashing = v == "true";
         return true;
     },
     [](const MenuMemory& m) { return std::string(m.reducedFlashing ? "true" : "false"); }},
};

// A binding not on its default, as the line that keeps it.
void BindingLines(const ActionKeys& keys, const ActionKeys& defaults, const char* kind, std::string (*name)(int),
                  std::string& text) {
    for (size_t p = 0; p < kPlayerCount; ++p) {
        for (size_t a = 0; a < kPlayerActionCount; ++a) {
            if (keys[p][a] == defaults[p][a] || keys[p][a] == kNoButton) continue;
            // Players count from 0 in the arrays and from 1 in the text, so p = 1 of kind "pad"
            // begins the line "pad.player2.".
            text += std::string(kind) + ".player" + std::to_string(p + 1) + "." + ActionName(static_cast<Action>(a)) +
                    "=" + name(keys[p][a]) + "\n";
        }
    }
}

std::string ButtonName(int button) { return PadButtonName(static_cast<PadButton>(button)); }

std::string Line(size_t index, std::string_view text) {
    return "line " + std::to_string(index + 1) + ": " + PrintableQuote(text);
}

}  // namespace

std::string MenuMemoryText(const MenuMemory& memory) {
    std::string text;
    for (const Choice& c : kChoices) {
        const std::string value = c.give(memory);
        if (!value.empty()) text += std::string(c.name) + "=" + value + "\n";
    }
    BindingLines(memory.controls.keys, DefaultKeys(), "keys", KeyName, text);
    BindingLines(memory.controls.padButtons, DefaultPadButtons(), "pad", ButtonName, text);
    return text;
}

LoadedMenuMemory ReadMenuMemory(const std::string& text) {
    LoadedMenuMemory read;
    if (text.size() > kMostMemoryBytes) {
        read.problems.push_back("longer than any the game keeps; every choice keeps its default");
        return read;
    }
    std::vector<std::string> lineProblems;
    std::vector<SettingEntry> keys;
    bool anyOurs = false;
    bool given[std::size(kChoices)] = {};
    size_t index = 0;
    // The index goes up for blank and skipped lines too, so the number in a problem is the line's
    // true place in the text.
    for (size_t start = 0; start < text.size(); ++index) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends with the text; start then passes the text's size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        // Only the first equals sign splits the line, so a value may hold more of them. A line
        // with none is all name, and both branches below turn it away.
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : line.substr(equals + 1);
        const Choice* choice = nullptr;
        for (const Choice& c : kChoices) {
            if (name == c.name) choice = &c;
        }
        if (choice != nullptr && equals != std::string_view::npos) {
            anyOurs = true;
            bool& once = given[choice - kChoices];
            if (once) {
                lineProblems.push_back(Line(index, line) + ": " + choice->name +
                                       " is given more than once; this line is skipped");
            } else if (!choice->take(value, read.memory)) {
                lineProblems.push_back(Line(index, line) + ": " + choice->name + " is not " + choice->wanted +
                                       "; it keeps its default");
            }
            // Set even when the value was refused: after "sound.volume=loud", a later
            // "sound.volume=70" is skipped as a repeat and the volume stays at its default.
            once = true;
            continue;
        }
        // The keys' and buttons' lines are the settings file's bindings.
        const size_t dot = name.rfind('.');
        // The last dot splits the name: "keys.player1.thrust" gives section "keys.player1" and
        // name "thrust". A name without a dot has an empty section.
        const std::string section(name.substr(0, dot == std::string_view::npos ? 0 : dot));
        if (equals != std::string_view::npos &&
            std::find(ControlSections().begin(), ControlSections().end(), section) != ControlSections().end()) {
            anyOurs = true;
            keys.push_back({section, std::string(name.substr(dot + 1)), std::string(value), index});
            continue;
        }
        lineProblems.push_back(Line(index, line) + " is none of the menu's choices; the line is skipped");
    }
    // An empty text, or one of blank lines, has no problems to report and goes on to give the
    // defaults without a word.
    if (!anyOurs && !lineProblems.empty()) {
        read.problems.push_back("none of it is the game's; every choice keeps its default");
        return read;
    }
    // The bindings are judged together after the loop, since two actions on one key show up only
    // when all the lines are known.
    const LoadedControls controls = ReadControls(keys);
    read.memory.controls = controls.controls;
    lineProblems.insert(lineProblems.end(), controls.problems.begin(), controls.problems.end());
    // A text that is mostly not ours is not listed line by line.
    const size_t listed = std::min(lineProblems.size(), kMostProblemsListed);
    read.problems.assign(lineProblems.begin(), lineProblems.begin() + static_cast<std::ptrdiff_t>(listed));
    // With 13 problems the first ten are listed and one line counts the other 3, eleven entries in
    // all.
    if (lineProblems.size() > listed)
        read.problems.push_back(std::to_string(lineProblems.size() - listed) +
                                " more lines cannot be read, not listed one by one");
    return read;
}

MenuMemory MemoryAfter(const MenuMemory& before, const MenuResult& result) {
    MenuMemory after = before;
    // After Quit a level or seat changed in the menu is dropped along with the mode, while the
    // volume, flashing and keys below are kept either way.
    if (result.mode != MenuMode::Quit) after.choices = result.choices;
    after.choices.joinAddress.clear();
    after.volume = result.volume;
    after.reducedFlashing = result.reducedFlashing;
    after.controls = {result.keys, result.padButtons};
    return after;
}

}  // namespace spaceduel
