/*
 * Gives each phase its fixed lower-case name.
 */
#include "core/run_status.h"

namespace spaceduel {

const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Startup: return "startup";
        case Phase::Selection: return "selection";
        case Phase::Shop: return "shop";
        case Phase::Controls: return "controls";
        case Phase::Battle: return "battle";
        case Phase::BetweenRounds: return "between-rounds";
        case Phase::Exit: return "exit";
    }
    // Reached only by a value that is no enumerator; with no default label, compilers can warn
    // about a missing case.
    return "startup";
}

}  // namespace spaceduel
