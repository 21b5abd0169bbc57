/*
 * Saves and restores game state and picture together, the ring and the picture history moving by
 * the same steps.
 */
#include "battle/duel_snapshot.h"

#include "platform/screen.h"

namespace spaceduel {

// ring_ is declared before pictures_, so its size is ready here.
DuelSnapshots::DuelSnapshots(size_t count) : ring_(count < 1 ? 1 : count), pictures_(ring_.size()) {}

void DuelSnapshots::Save(const DuelMark& mark) {
    newest_ = (newest_ + 1) % ring_.size();
    if (size_ < ring_.size()) ++size_;
    DuelSnapshot& s = ring_[newest_];
    s.game = game;
    s.mark = mark;
    pictures_.Save(Screen());
}

const DuelMark* DuelSnapshots::BackTo(int64_t poll) {
    if (size_ == 0) return nullptr;
    // With marks 100, 200 and 300, BackTo(200) passes 300 and 200 and stops at 100.
    size_t age = 0;
    while (age + 1 < size_ && At(age).mark.polls >= poll) ++age;
    newest_ = (newest_ + ring_.size() - age) % ring_.size();
    size_ -= age;
    pictures_.ForgetNewest(age);
    game = ring_[newest_].game;
    pictures_.PutBack(Screen());
    return &ring_[newest_].mark;
}

int64_t DuelSnapshots::LatestPolls() const { return size_ == 0 ? -1 : ring_[newest_].mark.polls; }

}  // namespace spaceduel
