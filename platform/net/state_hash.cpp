#include "platform/net/state_hash.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/game_state.h"
#include "core/state_fields.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

class Fnv {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void Value(T v) {
        // Takes the bytes as they lie in memory, so equal hashes need the same byte order and type
        // sizes on both sides.
        Bytes(&v, sizeof v);
    }
    uint64_t Done() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

// Field by field, as the field table lists them: a record's padding is no
// part of the run.
struct HashFields {
    Fnv& f;
    template <typename T>
    void operator()(const char* /*name*/, const T& value, FieldReach /*reach*/) {
        if constexpr (std::is_arithmetic_v<T>) {
            f.Value(value);
        } else {
            for (const auto& entry : value.entries) VisitFields(entry, *this);
        }
    }
};

// Eight bytes as one number, the first the lowest, whatever the machine.
uint64_t Word(const uint8_t* p) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    }
    return w;
}

// The picture eight pixels at a time in four lanes that do not wait on
// each other: a checkpoint, which the duel played ahead may pass again at
// every correction, costs a few microseconds rather than a pass a byte at
// a time over 300 KB.
uint64_t PictureHash(const std::vector<uint8_t>& pixels) {
    constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t lane[4] = {14695981039346656037ull, 1, 2, 3};
    size_t i = 0;
    for (; i + 32 <= pixels.size(); i += 32)
        for (size_t l = 0; l < 4; ++l) lane[l] = (lane[l] ^ Word(&pixels[i + 8 * l])) * kPrime;
    Fnv f;
    for (const uint64_t l : lane) f.Value(l);
    f.Bytes(pixels.data() + i, pixels.size() - i);
    return f.Done();
}

}  // namespace

uint64_t GameStateHash() {
    Fnv f;
    VisitFields(game, HashFields{f});
    f.Value(PictureHash(Screen().Pixels()));
    return f.Done();
}

}  // namespace spaceduel
