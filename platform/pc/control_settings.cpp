/*
 * Reads each player's key and pad button bindings from setting entries, gathering one line for
 * each problem instead of stopping at it. ReadKind does the work for keys and for buttons alike; a
 * Kind holds what differs, namely the section names, the defaults and the functions that name and
 * choose. It first counts how often each action is given, then turns sound entries into choices,
 * and lastly lets the kind's `choose` settle clashes between them.
 */
#include "platform/pc/control_settings.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "core/nearest_name.h"
#include "core/printable_text.h"

namespace spaceduel {

namespace {

// What is bound in a kind of section: keys, or a pad's buttons.
struct Kind {
    // Indexed by player from 0, while the names and messages count players from 1.
    const char* sections[kPlayerCount];
    const char* thing;  // "key", "button"
    const ActionKeys& defaults;
    std::optional<int> (*named)(std::string_view);
    std::string (*name)(int);
    ChosenKeys (*choose)(const std::vector<KeyChoice>&);
};

std::string ButtonName(int button) {
    // An action may have no button by default, and a message that says what it keeps must still be
    // able to name that.
    return button == kNoButton ? "no button" : PadButtonName(static_cast<PadButton>(button));
}

// One line from its pieces.
std::string Line(std::initializer_list<std::string_view> pieces) {
    // The pieces may view temporaries, which last only until the caller's full expression ends;
    // the line is therefore built as a copy of its own.
    std::string line;
    for (std::string_view piece : pieces) line.append(piece);
    return line;
}

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (int a = 0; a < kPlayerActionCount; ++a) names.emplace_back(ActionName(static_cast<Action>(a)));
    return names;
}

std::string ActionList() {
    std::string list;
    for (const std::string& name : ActionNames()) list.append(list.empty() ? "" : ", ").append(name);
    return list;
}

// The choices of one kind of section, and their problems.
ActionKeys ReadKind(const Kind& kind, const std::vector<SettingEntry>& all, std::vector<std::string>& problems) {
    struct Choice {
        int player;
        const SettingEntry* entry;
    };
    // Holds pointers into `all`, which outlives this call.
    std::vector<Choice> entries;
    for (const SettingEntry& e : all) {
        for (int p = 0; p < kPlayerCount; ++p) {
            // An exact comparison, so section names have to arrive in lower case.
            if (e.section == kind.sections[p]) entries.push_back({p, &e});
        }
    }
    auto keeps = [&kind](int player, Action action) {
        return Line({ActionName(action), " keeps ",
                     kind.name(kind.defaults[static_cast<size_t>(player)][static_cast<size_t>(action)])});
    };
    // Counted in full before any entry is judged, so that the first of two lines for one action is
    // refused as well as the second.
    std::array<std::array<int, kPlayerActionCount>, kPlayerCount> given{};
    for (const Choice& c : entries) {
        if (const std::optional<Action> action = ActionNamed(c.entry->name)) {
            ++given[static_cast<size_t>(c.player)][static_cast<size_t>(*action)];
        }
    }
    std::vector<KeyChoice> choices;
    for (const Choice& c : entries) {
        const SettingEntry& e = *c.entry;
        const std::string where = Line({"[", kind.sections[c.player], "] "});
        const std::optional<Action> action = ActionNamed(e.name);
        if (!action) {
            // With a near enough name the message suggests it; otherwise it lists all the actions.
            const std::optional<std::string> meant = NearestName(e.name, ActionNames());
            problems.push_back(
                Line({"line ", std::to_string(e.line + 1), ": ", where, PrintableQuote(e.name), " is no action",
                      meant ? " (did you mean " + *meant + "?)" : " (" + ActionList() + ")", "; the line is skipped"}));
            continue;
        }
        // A reference, so that the zero set below is seen by later entries of the same action.
        // With thrust given three times, the first entry finds 3, reports it and sets 0; the other
        // two find 0 and are passed over in silence.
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
    // Clashes can only be judged with all the choices together, so these problems come after those
    // of single entries.
    const ChosenKeys chosen = kind.choose(choices);
    for (const RefusedChoice& r : chosen.refused) {
        const KeyChoice& c = r.choice;
        problems.push_back(Line({"[", kind.sections[c.player], "] ", ActionName(c.action), " = ", kind.name(c.key),
                                 ": that ", kind.thing, " is player ", std::to_string(r.otherPlayer + 1), "'s ",
                                 ActionName(r.otherAction), "; ", keeps(c.player, c.action)}));
    }
    return chosen.keys;
}

const Kind kKeys{{"keys.player1", "keys.player2"}, "key", DefaultKeys(), KeyNamed, KeyName, ChooseKeys};
const Kind kPads{
    {"pad.player1", "pad.player2"}, "button", DefaultPadButtons(), PadButtonNamed, ButtonName, ChoosePadButtons};

}  // namespace

// Built once, at the first call, with the key sections before the pad sections; the reference
// stays valid for later calls.
const std::vector<std::string>& ControlSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> all;
        for (const Kind* kind : {&kKeys, &kPads})
            for (const char* section : kind->sections) all.emplace_back(section);
        return all;
    }();
    return sections;
}

LoadedControls ReadControls(const std::vector<SettingEntry>& entries) {
    LoadedControls loaded;
    // Both calls add to the same list, so problems with keys stand before those with buttons
    // whatever the order in the file.
    loaded.controls.keys = ReadKind(kKeys, entries, loaded.problems);
    loaded.controls.padButtons = ReadKind(kPads, entries, loaded.problems);
    return loaded;
}

}  // namespace spaceduel
