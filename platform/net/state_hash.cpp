#include "platform/net/state_hash.h"

#include <type_traits>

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

}  // namespace

uint64_t GameStateHash() {
    Fnv f;
    VisitFields(game, HashFields{f});
    const IndexedFrame& screen = Screen();
    f.Bytes(screen.Pixels().data(), screen.Pixels().size());
    return f.Done();
}

}  // namespace spaceduel
