#include "battle/corrected_duel.h"

#include "battle/duel_snapshot.h"
#include "battle/duel_step.h"
#include "core/duel_pace.h"
#include "core/game_state.h"

namespace spaceduel {

namespace {

class CorrectedDuel {
public:
    CorrectedDuel(Platform& pf, DuelRollback& rollback)
        : pf_(pf),
          rollback_(rollback),
          // Every tick of the window, and one to spare at either end.
          states_(static_cast<size_t>(rollback.WindowPolls() / kPollsPerTick + 3)) {}

    void Run() {
        rollback_.DuelBegins();
        for (;;) {
            bool over = CorrectIfChanged();
            if (!over) {
                SaveAtTick();
                over = DuelStep(pf_);
            }
            if (over && Agreed()) break;
        }
        rollback_.DuelEnds();
    }

private:
    // A state at the top of the first poll after each tick, and at least
    // every tick's worth of polls however the polls were counted.
    void SaveAtTick() {
        const int64_t latest = states_.LatestPolls();
        const bool tickTop = game.pollCounter == 0 && game.thousandCounter == 0;
        if (latest < 0 || (tickTop && latest != pf_.Polls()) || pf_.Polls() - latest >= kPollsPerTick)
            states_.Save(rollback_.Mark());
    }

    bool CorrectIfChanged() {
        const std::optional<int64_t> from = rollback_.ChangedFrom();
        return from && Replay(*from);
    }

    // Back to the state before poll `from` and on again to the present
    // (further back again should keys come on the way for polls before the
    // one it has reached); true when a key on the way ended the duel there.
    bool Replay(int64_t from) {
        const int64_t present = pf_.Polls();
        for (;;) {
            const DuelMark* mark = states_.BackTo(from);
            if (mark == nullptr) return false;
            rollback_.Replay(*mark, present);
            bool over = false;
            std::optional<int64_t> again;
            while (!over && pf_.Polls() < present && !(again = rollback_.ChangedFrom())) {
                SaveAtTick();
                over = DuelStep(pf_);
            }
            if (again) {
                from = *again;
                continue;
            }
            rollback_.Replayed();
            return over;
        }
    }

    // The duel ended here as this machine has it: it ends once the other
    // machine's keys up to here are known and still end it.
    bool Agreed() {
        for (bool settled = false;;) {
            if (const std::optional<int64_t> from = rollback_.ChangedFrom()) {
                if (!Replay(*from)) return false;
                settled = false;
                continue;
            }
            if (settled) return true;
            rollback_.Settle();
            settled = true;
        }
    }

    Platform& pf_;
    DuelRollback& rollback_;
    DuelSnapshots states_;
};

}  // namespace

void RunCorrectedDuel(Platform& pf, DuelRollback& rollback) { CorrectedDuel(pf, rollback).Run(); }

}  // namespace spaceduel
