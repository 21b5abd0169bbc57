/*
 * Decides whether one more request from an address may pass, by a bucket of tokens that refills by
 * the time gone by, without a timer. Allow narrows the address with Household, finds or makes its
 * bucket, brings it up to date through Refilled and takes one token. Forget uses the same sum to
 * drop buckets that are full, which changes no answer, since a new bucket starts full.
 */
#include "rooms/rate_limit.h"

#include <algorithm>
#include <cstring>

namespace spaceduel {

RateLimit::RateLimit(int burst, Clock::duration every, size_t maxAddresses)
    : burst_(burst), every_(every), maxAddresses_(maxAddresses) {}

size_t RateLimit::IpHash::operator()(const std::array<uint8_t, 16>& ip) const {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, ip.data(), 8);
    std::memcpy(&b, ip.data() + 8, 8);
    return std::hash<uint64_t>{}(a * 0x9e3779b97f4a7c15ull ^ b);
}

double RateLimit::Refilled(const Bucket& b, Clock::time_point now) const {
    const double gained = std::chrono::duration<double>(now - b.updated) / std::chrono::duration<double>(every_);
    return std::min<double>(burst_, b.tokens + gained);
}

std::array<uint8_t, 16> RateLimit::Household(const std::array<uint8_t, 16>& ip) {
    const bool v4 =
        std::all_of(ip.begin(), ip.begin() + 10, [](uint8_t b) { return b == 0; }) && ip[10] == 0xff && ip[11] == 0xff;
    if (v4) return ip;
    // One IPv6 subscriber has a whole /64 to send from.
    std::array<uint8_t, 16> prefix = ip;
    std::fill(prefix.begin() + 8, prefix.end(), 0);
    return prefix;
}

bool RateLimit::Allow(const std::array<uint8_t, 16>& address, Clock::time_point now) {
    const std::array<uint8_t, 16> ip = Household(address);
    auto it = buckets_.find(ip);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) Forget(now);
        if (buckets_.size() >= maxAddresses_) return false;
        it = buckets_.emplace(ip, Bucket{static_cast<double>(burst_), now}).first;
    }
    Bucket& b = it->second;
    b.tokens = Refilled(b, now);
    b.updated = now;
    // Fractions are kept: with one token gained per 10 s, an empty bucket holds 0.5 after 5 s and
    // refuses, then 1 after 10 s and allows.
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

void RateLimit::Forget(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
}

}  // namespace spaceduel
