/*
 * Turns the reason a duel ended into an exit status; only Left and Gone depend on whether the duel
 * had begun.
 */
#include "platform/net/duel_exit_status.h"

namespace spaceduel {

int DuelExitStatus(NetDuelOver::Why why, bool started) {
    switch (why) {
        case NetDuelOver::Why::Diverged: return kDuelDiverged;
        case NetDuelOver::Why::Refused: return kDuelNotConnected;
        case NetDuelOver::Why::Left:
        case NetDuelOver::Why::Gone: return started ? kDuelPartnerGone : kDuelNotConnected;
    }
    return kDuelPartnerGone;
}

}  // namespace spaceduel
