/*
 * Reads the players' key and pad bindings out of the settings text. ReadControls has inih collect
 * the entries once, then runs ReadKind twice over the same list, with one Kind for the keyboard
 * and one for the pads; a Kind carries the section names, defaults and functions in which the two
 * differ. ReadKind drops entries it cannot use, adds a line to problems for them and leaves
 * clashes between bindings to the Kind's choose function.
 */
#include "app/control_settings.h"

#include <ini.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

// What is bound in a kind of section: keys, or a pad's buttons.
struct Kind {
    // Indexed by player, and in lower case, because Collect lowers the section before the two are
    // compared.
    const char* sections[kPlayerCount];
    const char* thing;  // "key", "button"
    // Used only to word what an action keeps; the bindings themselves come from choose.
    const ActionKeys& defaults;
    std::optional<int> (*named)(std::string_view);
    std::string (*name)(int);
    ChosenKeys (*choose)(const std::vector<KeyChoice>&);
};

std::string ButtonName(int button) {
    return button == kNoButton ? "no button" : PadButtonName(static_cast<PadButton>(button));
}

// The lambda takes unsigned char because tolower is undefined for most of the negative values a
// plain char may hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Entry {
    std::string section;  // in lower case
    std::string name;
    std::string value;
};

// Every name = value of the file, in the order written.
int Collect(void* user, const char* section, const char* name, const char* value) {
    static_cast<std::vector<Entry>*>(user)->push_back({Lower(section), name, value});
    return 1;  // a bad line is the settings file's business
}

// One line from its pieces.
std::string Line(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (std::string_view piece : pieces) line.append(piece);
    return line;
}

std::string ActionList() {
    std::string list;
    for (int a = 0; a < kPlayerActionCount; ++a) {
        if (a > 0) list.append(", ");
        list.append(ActionName(static_cast<Action>(a)));
    }
    return list;
}

// The choices of one kind of section, and their problems.
ActionKeys ReadKind(const Kind& kind, const std::vector<Entry>& all, std::vector<std::string>& problems) {
    struct Choice {
        int player;
        const Entry* entry;
    };
    std::vector<Choice> entries;
    for (const Entry& e : all) {
        for (int p = 0; p < kPlayerCount; ++p) {
            if (e.section == kind.sections[p]) entries.push_back({p, &e});
        }
    }
    auto keeps = [&kind](int player, Action action) {
        return Line({ActionName(action), " keeps ",
                     kind.name(kind.defaults[static_cast<size_t>(player)][static_cast<size_t>(action)])});
    };
    // Counted over the whole file before any entry is judged, so that the first of two lines for
    // one action is refused as well as the second.
    std::array<std::array<int, kPlayerActionCount>, kPlayerCount> given{};
    for (const Choice& c : entries) {
        if (const std::optional<Action> action = ActionNamed(c.entry->name)) {
            ++given[static_cast<size_t>(c.player)][static_cast<size_t>(*action)];
        }
    }
    std::vector<KeyChoice> choices;
    for (const Choice& c : entries) {
        const Entry& e = *c.entry;
        const std::string where = Line({"[", kind.sections[c.player], "] "});
        const std::optional<Action> action = ActionNamed(e.name);
        if (!action) {
            problems.push_back(Line({where, PrintableQuote(e.name), " is no action (", ActionList(), ")"}));
            continue;
        }
        // With thrust written twice the count is 2: the first line reports it and sets 0, the
        // second finds 0 and is passed over, so neither value is used and there is one message. A
        // count of 1 goes on to be read.
        int& times = given[static_cast<size_t>(c.player)][static_cast<size_t>(*action)];
        if (times > 1) {
            problems.push_back(
                Line({where, ActionName(*action), " is given more than once; ", keeps(c.player, *action)}));
            times = 0;  // one line for all its lines
            continue;
        }
        if (times == 0) continue;
        const std::optional<int> key = kind.named(e.value);
        if (!key) {
            problems.push_back(Line({where, ActionName(*action), " = ", PrintableQuote(e.value), " names no ",
                                     kind.thing, " that can be bound; ", keeps(c.player, *action)}));
            continue;
        }
        choices.push_back({c.player, *action, *key});
    }
    // The choices are handed over together, since one player's key can clash with the other's.
    const ChosenKeys chosen = kind.choose(choices);
    for (const RefusedChoice& r : chosen.refused) {
        const KeyChoice& c = r.choice;
        problems.push_back(Line({"[", kind.sections[c.player], "] ", ActionName(c.action), " = ", kind.name(c.key),
                                 ": that ", kind.thing, " is player ", std::to_string(r.otherPlayer + 1), "'s ",
                                 ActionName(r.otherAction), "; ", keeps(c.player, c.action)}));
    }
    return chosen.keys;
}

}  // namespace

LoadedControls ReadControls(const std::string& text) {
    LoadedControls loaded;
    std::vector<Entry> entries;
    // The return value, which tells of lines inih could not read, is not looked at; only the
    // entries collected count here.
    ini_parse_string(text.c_str(), Collect, &entries);
    const Kind keys{{"keys.player1", "keys.player2"}, "key", DefaultKeys(), KeyNamed, KeyName, ChooseKeys};
    const Kind pads{
        {"pad.player1", "pad.player2"}, "button", DefaultPadButtons(), PadButtonNamed, ButtonName, ChoosePadButtons};
    // Keys before pads, which also sets the order of the lines in problems.
    loaded.controls.keys = ReadKind(keys, entries, loaded.problems);
    loaded.controls.padButtons = ReadKind(pads, entries, loaded.problems);
    return loaded;
}

}  // namespace spaceduel
