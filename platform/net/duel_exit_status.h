#pragma once
// What a machine of a network duel ends with, for whoever started it: the
// game's exit status, and the headless side's.

#include "platform/net/lockstep_platform.h"

namespace spaceduel {

// Played to its end, or cancelled by the player before it began.
inline constexpr int kDuelPlayed = 0;
// No duel: nobody answered, the code was wrong, the other machine runs
// another version or is busy, the port is taken.
inline constexpr int kDuelNotConnected = 3;
// The other machine left the duel or went silent.
inline constexpr int kDuelPartnerGone = 4;
// The two games went different ways.
inline constexpr int kDuelDiverged = 5;

// `started`: the duel had begun when it ended so.
int DuelExitStatus(NetDuelOver::Why why, bool started);

}  // namespace spaceduel
