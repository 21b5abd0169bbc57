#include "tools/scripted_run.h"

#include "core/game_state.h"
#include "match/match_loop.h"

namespace spaceduel {

void PlayScriptedRun(HeadlessPlatform& pf) {
    ResetGameData();
    PlatformInstall install(pf);
    try {
        RunMatch();
    } catch (const RunStopped&) {
        // The script has said all it had to say; the run ends where it stands.
    }
}

}  // namespace spaceduel
