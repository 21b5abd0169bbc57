/*
 * Turns the game's key stream into menu moves. ReadKeyCodes takes one whole key, of one code or
 * two, and both public readers start from it: ReadMenuKey has MoveOf match it against both
 * players' default keys, while ReadTypedKey gives a move to three control keys alone, so that
 * letters stay letters.
 */
#include "menu/menu_keys.h"

#include "core/default_keys.h"
#include "core/key_codes.h"
#include "platform/platform.h"

namespace spaceduel {

namespace {

// The players' keys the menu moves with, by the action they play.
struct ActionMove {
    Action action;
    MenuMove move;
};
constexpr ActionMove kMoves[] = {
    {Action::Thrust, MenuMove::Up},       {Action::Brake, MenuMove::Down},  {Action::TurnLeft, MenuMove::Left},
    {Action::TurnRight, MenuMove::Right}, {Action::Confirm, MenuMove::Take},
};

MenuMove MoveOf(KeyCodes read) {
    // Tested ahead of the players' keys, so no default binding can take leaving away from Esc or
    // Ctrl-Q.
    if (read == KeyCodes::Plain(kEsc)) return MenuMove::Back;
    if (read == KeyCodes::Plain(kCtrlQ)) return MenuMove::Quit;
    for (int player = 1; player <= 2; ++player) {
        for (const ActionMove& m : kMoves) {
            if (DefaultKeyCodes(player, m.action) == read) return m.move;
        }
    }
    return MenuMove::Other;
}

KeyCodes ReadKeyCodes() {
    const uint8_t code = platform().WaitKey();
    if (code != kExtendedPrefix) return KeyCodes::Plain(code);
    // Left unread, the second code would reach the next reader as a key of its own.
    return KeyCodes::Extended(platform().WaitKey());
}

}  // namespace

MenuKey ReadMenuKey() {
    const KeyCodes read = ReadKeyCodes();
    return {MoveOf(read), read.count == 1 ? read.code[0] : uint8_t{0}};
}

MenuKey ReadTypedKey() {
    const KeyCodes read = ReadKeyCodes();
    MenuMove move = MenuMove::Other;
    if (read == KeyCodes::Plain(kEnter)) move = MenuMove::Take;
    if (read == KeyCodes::Plain(kEsc)) move = MenuMove::Back;
    if (read == KeyCodes::Plain(kCtrlQ)) move = MenuMove::Quit;
    return {move, read.count == 1 ? read.code[0] : uint8_t{0}};
}

}  // namespace spaceduel
