#pragma once
// The keyboard buffer between the keys and the game's reads: 15 keys, as the
// PC's BIOS kept them. An extended key takes one place and is read as two
// codes, 0 and then its scan code.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/pc/key_table.h"

namespace spaceduel {

class TypeAhead {
public:
    static constexpr int kCapacity = 15;

    // Adds a key; false when the buffer is full and the key is dropped.
    // Ctrl-Q, the one key the game must always see, is never dropped: into a
    // full buffer it takes the place of the newest key, which is dropped
    // instead. Every other key keeps all 15 places as the BIOS gave them,
    // and the key given up is the one just before a quit, the least missed.
    bool Push(KeyCodes key);
    // Nothing left to read, the second half of an extended key included.
    bool Empty() const { return size_ == 0 && !secondHalf_; }
    // The next code is an extended key's scan code, its 0 read already.
    bool MidKey() const { return secondHalf_.has_value(); }
    // The next code; only when not Empty.
    uint8_t Pop();
    void Clear();
    int Size() const { return size_; }

private:
    std::array<KeyCodes, kCapacity> keys_{};
    int head_ = 0;
    int size_ = 0;
    std::optional<uint8_t> secondHalf_;  // the scan code after a read 0
};

}  // namespace spaceduel
