#pragma once
// The pictures of the duel's saved states, cheap to keep at every tick: the
// oldest whole, each later one only as the rows that changed since the one
// before it (a tick redraws two ships, their shots and a gauge, a few
// dozen rows of the 480). Putting one back rewrites only the rows that
// changed since it was saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/indexed_frame.h"
#include "platform/palette.h"

namespace spaceduel {

class PictureHistory {
public:
    // Room for `count` pictures; a save beyond it forgets the oldest.
    explicit PictureHistory(size_t count);

    // The picture as it stands, as the newest.
    void Save(const IndexedFrame& picture);
    // The newest `n` forgotten (never the last one kept).
    void ForgetNewest(size_t n);
    // The newest saved put back into `picture`: its pixels, pen and colours.
    void PutBack(IndexedFrame& picture);
    size_t Size() const { return size_; }

private:
    struct Saved {
        uint64_t picture = 0;            // the number of the picture saved
        std::vector<uint64_t> versions;  // and its rows' counts then
        // For each row changed since the picture before, its place in
        // `rows`; -1 where it is that one's row.
        std::array<int16_t, kScreenHeight> at{};
        std::vector<uint8_t> rows;
        int drawColour = 15, fillColour = 15, penX = 0, penY = 0;
    };
    Saved& At(size_t age) { return ring_[(newest_ + ring_.size() - age) % ring_.size()]; }
    // Row `y` of the picture saved `age` saves ago.
    const uint8_t* RowOf(size_t age, int y);
    void DropOldest();

    std::vector<Saved> ring_;
    size_t newest_ = 0;
    size_t size_ = 0;
    std::vector<uint8_t> oldest_;  // the oldest kept picture's pixels, whole
};

}  // namespace spaceduel
