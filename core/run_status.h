#pragma once
// Where a run is: which screen it is on and how many hangars it has entered.
// The game keeps it up to date so a scripted run can say where it stopped.

namespace spaceduel {

enum class Phase { Startup, Selection, Shop, Controls, Battle, BetweenRounds, Exit };

struct RunStatus {
    Phase phase = Phase::Startup;
    int round = 0;  // hangars entered so far: 1 during the first round
};

// The phase as the replay tool's state names it ("between-rounds", ...).
const char* PhaseName(Phase phase);

}  // namespace spaceduel
