// libFuzzer target: any bytes as a message from the other machine of a
// network duel. Decoding must never crash or read out of bounds, and what
// it accepts must be exactly the bytes the message is written as: no two
// readings of one packet, nothing accepted beyond the bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto message = spaceduel::DecodeMessage({data, size});
    if (!message) return 0;
    if (size > spaceduel::kMaxPacketBytes) std::abort();
    const std::vector<uint8_t> again = spaceduel::EncodeMessage(*message);
    if (again != std::vector<uint8_t>(data, data + size)) std::abort();
    if (const auto* stream = std::get_if<spaceduel::StreamMessage>(&*message)) {
        if (stream->keys.size() > spaceduel::kMaxKeysPerMessage) std::abort();
        for (size_t i = 1; i < stream->keys.size(); ++i)
            if (stream->keys[i].poll < stream->keys[i - 1].poll) std::abort();  // stamps never fall
    }
    return 0;
}
