#pragma once
// A recording's keys held in a list, for the tests of watching; it counts
// how many of them have been read.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pc/watch_playback.h"

namespace spaceduel {

class WatchedKeyList final : public WatchedKeys {
public:
    explicit WatchedKeyList(std::vector<WatchedKey> keys, size_t* read = nullptr)
        : keys_(std::move(keys)), read_(read) {}

    std::optional<WatchedKey> Next() override {
        if (next_ >= keys_.size()) return std::nullopt;
        if (read_ != nullptr) ++*read_;
        return keys_[next_++];
    }

private:
    std::vector<WatchedKey> keys_;
    size_t next_ = 0;
    size_t* read_;
};

inline std::unique_ptr<WatchedKeys> KeyList(std::vector<WatchedKey> keys, size_t* read = nullptr) {
    return std::make_unique<WatchedKeyList>(std::move(keys), read);
}

}  // namespace spaceduel
