/*
 * A ring buffer: head_ is the oldest key, new ones go in at head_ + size_, and Pop hands out a
 * two-code key over two calls.
 */
#include "platform/pc/type_ahead.h"

#include <cassert>

#include "core/key_codes.h"

namespace spaceduel {

bool TypeAhead::Push(KeyCodes key) {
    if (key.count == 0) return true;  // a key that gives no code takes no place
    if (size_ == kCapacity) {
        if (key.count != 1 || key.code[0] != kCtrlQ) return false;
        // With head_ 3 and size_ 15 the newest key is in slot 17 % 15 = 2; head_ and size_ stay as
        // they are.
        keys_[static_cast<size_t>((head_ + size_ - 1) % kCapacity)] = key;
        return true;
    }
    keys_[static_cast<size_t>((head_ + size_) % kCapacity)] = key;
    ++size_;
    return true;
}

uint8_t TypeAhead::Pop() {
    assert(!Empty());
    if (secondHalf_) {
        const uint8_t c = *secondHalf_;
        secondHalf_.reset();
        return c;
    }
    const KeyCodes k = keys_[static_cast<size_t>(head_)];
    head_ = (head_ + 1) % kCapacity;
    --size_;
    if (k.count == 2) secondHalf_ = k.code[1];
    return k.code[0];
}

void TypeAhead::Clear() {
    head_ = 0;
    size_ = 0;
    secondHalf_.reset();
}

}  // namespace spaceduel
