#include "computer/seat_keys.h"

#include "core/key_codes.h"

namespace spaceduel {

namespace {

Press Extended(uint8_t scan) { return {{kExtendedPrefix, scan}, 2}; }
Press Single(uint8_t code) { return {{code, 0}, 1}; }

Press PlayerOne(Act act) {
    switch (act) {
        case Act::TurnLeft:
        case Act::PreviousClass: return Extended(kScanLeft);
        case Act::TurnRight:
        case Act::NextClass:
        case Act::Buy: return Extended(kScanRight);
        case Act::Thrust:
        case Act::ShopUp: return Extended(kScanUp);
        case Act::Brake:
        case Act::ShopDown: return Extended(kScanDown);
        case Act::FireRight: return Extended(kScanPgUp);
        case Act::FireLeft: return Extended(kScanHome);
        case Act::Special1: return Extended(kScanPgDn);
        case Act::Special2: return Extended(kScanEnd);
        case Act::Confirm: return Single(kEnter);
        case Act::Escape: return Single(kEsc);
    }
    return Single(kEsc);
}

Press PlayerTwo(Act act) {
    switch (act) {
        case Act::TurnLeft:
        case Act::PreviousClass: return Single('a');
        case Act::TurnRight:
        case Act::NextClass:
        case Act::Buy: return Single('d');
        case Act::Thrust:
        case Act::ShopUp: return Single('w');
        case Act::Brake:
        case Act::ShopDown: return Single('x');
        case Act::FireRight: return Single('e');
        case Act::FireLeft: return Single('q');
        case Act::Special1: return Single('c');
        case Act::Special2: return Single('z');
        case Act::Confirm: return Single(kSpace);
        case Act::Escape: return Single(kEsc);
    }
    return Single(kEsc);
}

}  // namespace

Press PressFor(int player, Act act) { return player == 1 ? PlayerOne(act) : PlayerTwo(act); }

}  // namespace spaceduel
