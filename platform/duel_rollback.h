#pragma once
// A duel played ahead of what is known for sure, and put right afterwards:
// the network duel plays its own player's keys at once and guesses the
// other player's (nothing new pressed), and when the other machine's keys
// arrive for polls already played, the duel goes back to a state it saved
// before them and plays again to the present, silently and without waits,
// before the frame is shown.
//
// The duel keeps the states: at the top of a poll its whole state is the
// game, the picture, the backdrop colour and the poll count. The platform
// that guesses says when to go back, answers the polls played again from
// what it knows now, and keeps the rest of the run (the recording, the
// checkpoints) to what both machines agree on.

#include <cstdint>
#include <optional>

namespace spaceduel {

// The platform's part of a state saved at the top of a poll.
struct DuelMark {
    int64_t polls = 0;
    int backdrop = 0;
};

class DuelRollback {
public:
    virtual ~DuelRollback() = default;

    // How many polls back a correction can reach: the duel keeps states
    // that far back.
    virtual int64_t WindowPolls() const = 0;

    // The duel begins (its arena drawn) and is over (both machines agree
    // on every key up to its end).
    virtual void DuelBegins() = 0;
    virtual void DuelEnds() = 0;

    // The duel saves its state at the top of this poll.
    virtual DuelMark Mark() = 0;

    // The earliest poll already played whose keys are now known to be
    // others than were played, if any.
    virtual std::optional<int64_t> ChangedFrom() = 0;

    // The duel is back in the state marked `from` and plays again up to
    // poll `to`: the poll count and the backdrop are put back, and until
    // Replayed the polls are answered from what is known, with no time
    // passing and nothing heard, but for the effects of keys of the other
    // player played for the first time.
    virtual void Replay(const DuelMark& from, int64_t to) = 0;
    virtual void Replayed() = 0;

    // A key ended the duel here as this machine has it: waits until the
    // other machine's keys up to here are known. The duel then looks at
    // ChangedFrom again before it ends.
    virtual void Settle() = 0;
};

}  // namespace spaceduel
