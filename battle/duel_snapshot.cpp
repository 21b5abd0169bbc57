#include "battle/duel_snapshot.h"

#include "platform/screen.h"

namespace spaceduel {

void SaveDuel(DuelSnapshot& into, const DuelMark& mark) {
    into.game = game;
    into.picture = Screen();
    into.mark = mark;
}

void RestoreDuel(const DuelSnapshot& from) {
    game = from.game;
    Screen() = from.picture;
    Screen().MarkUnseen();
}

DuelSnapshots::DuelSnapshots(size_t count) : ring_(count < 1 ? 1 : count) {}

void DuelSnapshots::Save(const DuelMark& mark) {
    newest_ = (newest_ + 1) % ring_.size();
    if (size_ < ring_.size()) ++size_;
    SaveDuel(ring_[newest_], mark);
}

const DuelSnapshot* DuelSnapshots::BackTo(int64_t poll) {
    if (size_ == 0) return nullptr;
    size_t age = 0;
    while (age + 1 < size_ && At(age).mark.polls >= poll) ++age;
    newest_ = (newest_ + ring_.size() - age) % ring_.size();
    size_ -= age;
    return &ring_[newest_];
}

int64_t DuelSnapshots::LatestPolls() const { return size_ == 0 ? -1 : ring_[newest_].mark.polls; }

}  // namespace spaceduel
