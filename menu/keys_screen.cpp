/*
 * Shows a grid of actions against four columns, two of keys and two of pad buttons, and changes
 * one cell at a time. RunKeysScreen holds the cursor and the notice; it takes a press from the
 * device and gives it to ChangeKey, which decides without drawing or touching the keys in force.
 * An accepted set then goes to the caller's keys and to the device to be kept. Row numbers below
 * kPlayerActionCount double as Action values, so the two extra rows must be handled before a row
 * is cast.
 */
#include "menu/keys_screen.h"

#include <string>
#include <vector>

#include "menu/menu_keys.h"
#include "menu/menu_page.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

constexpr int kActionX = 40;
constexpr int kColumnX[kKeysColumns] = {190, 300, 410, 520};
constexpr int kColumnWidth = 100;
constexpr int kHeadY = 100;
constexpr const char* kColumnHeads[kKeysColumns] = {"player 1 keys", "player 2 keys", "player 1 pad",
                                                    "player 2 pad"};
// The rows below the actions.
constexpr int kDefaultsRow = kPlayerActionCount;
constexpr int kBackRow = kPlayerActionCount + 1;
// The action rows plus the two below them; moving up and down wraps over this count.
constexpr int kRows = kPlayerActionCount + 2;

// Columns 0 and 1 are keyboards, 2 and 3 pads.
bool PadColumn(int column) { return column >= 2; }
// Players count from 0 here: column 3 gives 1, which Whose shows as player 2.
int PlayerOf(int column) { return column % 2; }

// How an action reads on this screen: its settings name, spaced.
std::string ActionLabel(Action action) {
    std::string name = ActionName(action);
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

// Both sets are indexed by player, then action, so one lookup serves either kind of column.
std::string Shown(const PlayerKeys& keys, int column, Action action) {
    const size_t p = static_cast<size_t>(PlayerOf(column));
    const int key = (PadColumn(column) ? keys.padButtons : keys.keys)[p][static_cast<size_t>(action)];
    if (!PadColumn(column)) return KeyName(key);
    // kNoButton is no real button and is caught before the cast; such an action reads as "stick".
    return key == kNoButton ? "stick" : PadButtonName(static_cast<PadButton>(key));
}

// The font has no apostrophe: "thrust of player 2".
std::string Whose(int player, Action action) {
    return ActionLabel(action) + " of player " + std::to_string(player + 1);
}

// Repaints the whole screen from its arguments, so a caller can show a passing prompt without
// storing it.
void Draw(const PlayerKeys& keys, int row, int column, const std::string& notice, const std::string& hint) {
    Screen().Clear();
    DrawMenuFrame("keys", notice, hint);
    for (int c = 0; c < kKeysColumns; ++c) DrawMenuText(kColumnX[c], kHeadY, kColumnHeads[c], kMenuTitleColour);
    for (int a = 0; a < kPlayerActionCount; ++a) {
        const int y = kMenuFirstRowY + a * kMenuRowStep;
        const Action action = static_cast<Action>(a);
        DrawMenuText(kActionX, y, ActionLabel(action), kMenuLineColour);
        for (int c = 0; c < kKeysColumns; ++c) {
            // On the two lower rows no cell matches, so none is lit, though the column is
            // remembered.
            const bool lit = a == row && c == column;
            // The bar stops short of the next column: for the first it runs from 184 to 278, and
            // the second's starts at 294.
            if (lit) DrawMenuBar(kColumnX[c] - 6, kColumnX[c] + kColumnWidth - 12, y);
            DrawMenuText(kColumnX[c], y, Shown(keys, c, action), lit ? kMenuLitColour : kMenuValueColour);
        }
    }
    // In the order of kDefaultsRow and kBackRow, which index it.
    const char* const footRows[] = {"all back to the defaults", "back"};
    for (int r = kDefaultsRow; r < kRows; ++r) {
        // The extra half step sets these rows apart from the actions.
        const int y = kMenuFirstRowY + r * kMenuRowStep + kMenuRowStep / 2;
        if (r == row) DrawMenuBar(kActionX - 6, kActionX + 200, y);
        DrawMenuText(kActionX, y, footRows[r - kDefaultsRow], r == row ? kMenuLitColour : kMenuLineColour);
    }
}

}  // namespace

// Checks the kind of device first, then whether the key may be bound at all, then clashes with
// other actions. `keys` is left alone, and on a refusal the returned keys are just defaults and
// must not be used. A cancelled press has to be dealt with by the caller.
KeyChange ChangeKey(const PlayerKeys& keys, int column, Action action, const Press& press) {
    const bool pad = PadColumn(column);
    const int player = PlayerOf(column);
    KeyChange change;
    // Key and button numbers share one field, so a press from the wrong device would be misread
    // further down.
    if (press.pad != pad) {
        change.refusal = pad ? "that is a key: press a button of a pad" : "that is a button of a pad: press a key";
        return change;
    }
    if (pad) {
        if (!Bindable(static_cast<PadButton>(press.key))) {
            change.refusal = "the d-pad, start and back play the same for everyone";
            return change;
        }
    } else if (const std::string name = KeyName(press.key); name.empty() || KeyNamed(name) != press.key) {
        // The name must lead back to the same code: a key with no name, or one whose name belongs
        // to another code, is refused.
        change.refusal = "that key is for nobody to take";
        return change;
    }
    // The choices as the settings file holds them, this one last, so that
    // it is the one refused if it cannot stand.
    const ActionKeys& now = pad ? keys.padButtons : keys.keys;
    const ActionKeys& defaults = pad ? DefaultPadButtons() : DefaultKeys();
    std::vector<KeyChoice> choices;
    for (int p = 0; p < kPlayerCount; ++p) {
        for (int a = 0; a < kPlayerActionCount; ++a) {
            const int key = now[static_cast<size_t>(p)][static_cast<size_t>(a)];
            const bool thisOne = p == player && a == static_cast<int>(action);
            // Only departures from the defaults are listed, and this action's old key is left out
            // so that it no longer counts as taken. If player 1 changed one action earlier and
            // player 2 now changes another, the list holds those two, player 2's last.
            if (!thisOne && key != defaults[static_cast<size_t>(p)][static_cast<size_t>(a)])
                choices.push_back({p, static_cast<Action>(a), key});
        }
    }
    choices.push_back({player, action, press.key});
    const ChosenKeys chosen = pad ? ChoosePadButtons(choices) : ChooseKeys(choices);
    if (!chosen.refused.empty()) {
        const RefusedChoice& r = chosen.refused.front();
        // The refused choice may be an earlier one rather than this press. The line names the
        // action at the other end of the clash: the other holder if this press was refused, else
        // the refused choice's own action.
        const bool ours = r.choice.player == player && r.choice.action == action;
        const std::string holder = ours ? Whose(r.otherPlayer, r.otherAction) : Whose(r.choice.player, r.choice.action);
        change.refusal = std::string(pad ? "that button" : "that key") + " plays " + holder;
        return change;
    }
    change.taken = true;
    // Copies both sets and then replaces one, so a pad change leaves the keyboard as it was, and
    // the reverse.
    change.keys = keys;
    (pad ? change.keys.padButtons : change.keys.keys) = chosen.keys;
    return change;
}

bool RunKeysScreen(PlayerKeys& keys, const MenuDevice& device) {
    int row = 0;
    int column = 0;
    std::string notice;
    const std::string hint = "arrows choose - enter or space changes it - esc goes back";
    // The caller's keys change before the device is asked to keep them, so a failure to keep shows
    // as the notice while the change stays in force.
    auto keep = [&](const PlayerKeys& changed) {
        keys = changed;
        const std::string error = device.keepKeys ? device.keepKeys(keys.keys, keys.padButtons) : "";
        notice = error.empty() ? "kept" : error;
    };
    for (;;) {
        Draw(keys, row, column, notice, hint);
        const MenuKey key = ReadMenuKey();
        switch (key.move) {
            case MenuMove::Up: row = (row + kRows - 1) % kRows; break;
            case MenuMove::Down: row = (row + 1) % kRows; break;
            case MenuMove::Left: column = (column + kKeysColumns - 1) % kKeysColumns; break;
            case MenuMove::Right: column = (column + 1) % kKeysColumns; break;
            case MenuMove::Back: return true;
            case MenuMove::Quit: return false;
            case MenuMove::Take: {
                if (row == kBackRow) return true;
                if (row == kDefaultsRow) {
                    // A fresh PlayerKeys holds the defaults, so this resets both players on
                    // keyboard and pad, whatever the column.
                    keep(PlayerKeys{});
                    break;
                }
                const Action action = static_cast<Action>(row);
                const std::string asked = "press the new " + std::string(PadColumn(column) ? "button" : "key") +
                                          " for " + Whose(PlayerOf(column), action) + " - esc leaves it";
                // Drawn here because the loop does not draw again until the press has been
                // handled.
                Draw(keys, row, column, asked, "");
                if (!device.nextPress) break;
                const Press press = device.nextPress();
                // Leaves the keys alone and also drops the notice of an earlier change.
                if (press.cancel) {
                    notice.clear();
                    break;
                }
                const KeyChange change = ChangeKey(keys, column, action, press);
                if (change.taken) {
                    keep(change.keys);
                } else {
                    // A refusal keeps the cursor where it is, so the player can take the same cell
                    // again.
                    notice = change.refusal;
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace spaceduel
