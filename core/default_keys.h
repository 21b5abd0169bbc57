#pragma once
// The players' actions and the keys the game reads for them: player 1 plays
// on the cursor block and Enter, player 2 on the letters and the space bar;
// Esc and Ctrl-Q belong to both. The duel reads these keys, the hangar
// screens read the same keys in meanings of their own (below), and whoever
// presses keys for a seat (the computer, the other machine of a network duel,
// a player's own bindings) gives these keys' codes.

#include <cstdint>

#include "core/key_codes.h"

namespace spaceduel {

enum class Action : uint8_t {
    TurnLeft,
    TurnRight,
    Thrust,
    Brake,
    RightWeapon,
    LeftWeapon,
    Special1,
    Special2,
    Confirm,  // the ship chosen on the selection screen
    // The keys of both players.
    Escape,  // leaves the controls screen and the wait after a duel
    Quit,    // ends the run from the duel
};
// The actions each player has a key of their own for: those before Escape.
inline constexpr int kPlayerActionCount = 9;
inline constexpr int kAllActionCount = 11;

struct ActionRow {
    Action action;
    const char* name;  // in the settings file, where Escape and Quit are nobody's to bind
    KeyCodes keys[2];  // player 1's, player 2's
};

// In the order of Action.
inline constexpr ActionRow kActions[kAllActionCount] = {
    {Action::TurnLeft, "turn_left", {KeyCodes::Extended(kScanLeft), KeyCodes::Plain('a')}},
    {Action::TurnRight, "turn_right", {KeyCodes::Extended(kScanRight), KeyCodes::Plain('d')}},
    {Action::Thrust, "thrust", {KeyCodes::Extended(kScanUp), KeyCodes::Plain('w')}},
    {Action::Brake, "brake", {KeyCodes::Extended(kScanDown), KeyCodes::Plain('x')}},
    {Action::RightWeapon, "right_weapon", {KeyCodes::Extended(kScanPgUp), KeyCodes::Plain('e')}},
    {Action::LeftWeapon, "left_weapon", {KeyCodes::Extended(kScanHome), KeyCodes::Plain('q')}},
    {Action::Special1, "special1", {KeyCodes::Extended(kScanPgDn), KeyCodes::Plain('c')}},
    {Action::Special2, "special2", {KeyCodes::Extended(kScanEnd), KeyCodes::Plain('z')}},
    {Action::Confirm, "confirm", {KeyCodes::Plain(kEnter), KeyCodes::Plain(kSpace)}},
    {Action::Escape, "escape", {KeyCodes::Plain(kEsc), KeyCodes::Plain(kEsc)}},
    {Action::Quit, "quit", {KeyCodes::Plain(kCtrlQ), KeyCodes::Plain(kCtrlQ)}},
};

constexpr bool RowsInActionOrder() {
    for (int i = 0; i < kAllActionCount; ++i)
        if (static_cast<int>(kActions[i].action) != i) return false;
    return true;
}
static_assert(RowsInActionOrder());

// `player` is 1 or 2.
constexpr KeyCodes DefaultKeyCodes(int player, Action action) {
    return kActions[static_cast<int>(action)].keys[player == 1 ? 0 : 1];
}

// The code a screen compares for a player's action: for an extended key,
// its scan code.
constexpr uint8_t ActionCode(int player, Action action) { return DefaultKeyCodes(player, action).LastCode(); }

// The hangar screens' meanings of the duel's keys: on the selection screen
// the turns walk through the classes; in the shop thrust and brake move the
// cursor up and down and either turn buys.
inline constexpr Action kPreviousClass = Action::TurnLeft;
inline constexpr Action kNextClass = Action::TurnRight;
inline constexpr Action kShopUp = Action::Thrust;
inline constexpr Action kShopDown = Action::Brake;
inline constexpr Action kBuyLeft = Action::TurnLeft;
inline constexpr Action kBuyRight = Action::TurnRight;

}  // namespace spaceduel
