/*
 * Keeps, for each client, the local address it was last heard on: Heard records or refreshes it,
 * For looks it up, and Forget drops clients silent too long.
 */
#include "rooms/answer_addresses.h"

#include <cstring>

namespace spaceduel {

size_t AnswerAddresses::ClientHash::operator()(const PublicAddress& a) const {
    uint64_t high = 0, low = 0;
    std::memcpy(&high, a.ip.data(), 8);
    std::memcpy(&low, a.ip.data() + 8, 8);
    // The port goes into the top 16 bits, so clients sharing one IP still feed the hash different
    // values.
    return std::hash<uint64_t>{}(high * 0x9e3779b97f4a7c15ULL ^ low ^ (uint64_t{a.port} << 48));
}

// Once maxClients_ are held, known clients are still refreshed but a new one is ignored, and For
// gives nullopt for it.
void AnswerAddresses::Heard(const PublicAddress& client, const Ip& local, Clock::time_point now) {
    const auto it = clients_.find(client);
    if (it != clients_.end()) {
        it->second = {local, now};
    } else if (clients_.size() < maxClients_) {
        clients_.emplace(client, Asked{local, now});
    }
}

std::optional<AnswerAddresses::Ip> AnswerAddresses::For(const PublicAddress& client) const {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return std::nullopt;
    return it->second.local;
}

void AnswerAddresses::Forget(Clock::time_point now) {
    // An entry exactly keptFor_ old stays.
    std::erase_if(clients_, [&](const auto& entry) { return now - entry.second.heard > keptFor_; });
}

}  // namespace spaceduel
