#pragma once
// Everything the game keeps for the whole run, in one place. Every screen
// and every duel reads and writes it in place; a fresh run (or a fresh test)
// starts from ResetGameData, which sets all of it back to program start.
// The picture itself belongs to the screen the platform shows.

#include <cstdint>

#include "core/game_data.h"
#include "core/random.h"
#include "core/run_status.h"

namespace spaceduel {

struct GameState {
    // The four classes, 1 to 4; empty until start-up fills them and never
    // changed after.
    NumberedTable<ShipClass, kClassCount> ShipClasses;
    // 1: player 1's ship (playerFlag 1), 2: player 2's (playerFlag 0).
    NumberedTable<Ship, 2> Players;
    // The players' money and kept ships, in the order of Players.
    NumberedTable<Purse, 2> Purses;

    // The settlement's winnings of the player being paid; every user sets it
    // before reading it.
    int16 scratchCounter = 0;
    // The last code read by the duel, the hangar or the wait after a duel.
    uint8_t lastKey = 0;
    // Set once a player has pressed Ctrl-Q in a duel: the run ends after it.
    bool quitFlag = false;

    // The duel's poll counters: polls since the last full thousand
    // (0..999) and full thousands since the last tick (0..2). A duel starts
    // both at 0.
    int16 pollCounter = 0;
    int16 thousandCounter = 0;

    // All chance of the run: seed 0 at start, never reseeded.
    RandomGenerator random;

    // Which screen the run is on, for whoever stops it to report.
    RunStatus runStatus;
};

extern GameState game;

// Back to the state at program start: every field and counter 0, the class
// table empty, the random seed 0.
void ResetGameData();

}  // namespace spaceduel
