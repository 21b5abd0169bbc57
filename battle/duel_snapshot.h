#pragma once
// States of the duel saved at the tops of polls, to go back to: the last
// few, in a ring that never grows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/picture_history.h"
#include "core/game_state.h"
#include "platform/duel_rollback.h"

namespace spaceduel {

struct DuelSnapshot {
    GameState game;
    DuelMark mark;  // the poll count and the backdrop, as the platform has them
};

class DuelSnapshots {
public:
    // Room for `count` states; a save beyond it takes the oldest one's place.
    explicit DuelSnapshots(size_t count);

    // The game and the picture as they stand, under the platform's mark.
    void Save(const DuelMark& mark);
    // The latest state saved before poll `poll` was played (its mark's
    // poll count below it) put back, the game and the picture, and every
    // later one forgotten: the duel goes on from there. The oldest kept
    // where none is that early. Its mark, for the platform to put back;
    // nullptr when none is kept at all.
    const DuelMark* BackTo(int64_t poll);
    // The poll count of the latest saved; -1 when none is.
    int64_t LatestPolls() const;
    size_t Size() const { return size_; }

private:
    DuelSnapshot& At(size_t age) { return ring_[(newest_ + ring_.size() - age) % ring_.size()]; }

    std::vector<DuelSnapshot> ring_;
    PictureHistory pictures_;
    size_t newest_ = 0;
    size_t size_ = 0;
};

}  // namespace spaceduel
