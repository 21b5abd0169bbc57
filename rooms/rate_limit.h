#pragma once
// A bucket of requests per address: each address may ask `burst` times at
// once, and once more every `every`. An IPv4 address is one address; IPv6
// addresses count by their /64, which one subscriber holds whole. The table of addresses is bounded;
// when it is full of addresses still counting, new ones are refused, which
// only happens under a flood.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace spaceduel {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    RateLimit(int burst, Clock::duration every, size_t maxAddresses);

    bool Allow(const std::array<uint8_t, 16>& ip, Clock::time_point now);
    // Drops the addresses whose buckets are full again.
    void Forget(Clock::time_point now);
    size_t Addresses() const { return buckets_.size(); }

    static std::array<uint8_t, 16> Household(const std::array<uint8_t, 16>& ip);

private:
    struct IpHash {
        size_t operator()(const std::array<uint8_t, 16>& ip) const;
    };
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    double Refilled(const Bucket& b, Clock::time_point now) const;

    int burst_;
    Clock::duration every_;
    size_t maxAddresses_;
    std::unordered_map<std::array<uint8_t, 16>, Bucket, IpHash> buckets_;
};

}  // namespace spaceduel
