#pragma once
// The room directory shared by servers side by side, in Redis: one key a
// room, naming the server that keeps it, that lapses unless refreshed. A
// directory that cannot be reached makes no rooms (a code could then be
// taken twice) and finds none elsewhere; it is tried again two seconds on.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rooms/room_directory.h"

struct redisContext;

namespace spaceduel {

struct RedisAddress {
    std::string host;
    int port = 6379;
};
// redis://HOST:PORT (or redis://HOST); nothing if it is not one.
std::optional<RedisAddress> ParseRedisAddress(const std::string& text);

class RedisDirectory final : public RoomDirectory {
public:
    using Log = std::function<void(const std::string&)>;
    // `self`: how guests reach this server, told to those who ask another.
    RedisDirectory(RedisAddress address, std::string self, Log log);
    ~RedisDirectory() override;

    bool Reachable();
    bool Claim(const RoomCode& code) override;
    std::optional<std::string> FindElsewhere(const RoomCode& code) override;
    void Refresh(const RoomCode& code) override;
    void Release(const RoomCode& code) override;

private:
    struct Reply;
    Reply Command(const std::vector<std::string>& args);

    RedisAddress address_;
    std::string self_;
    Log log_;
    static constexpr std::chrono::seconds kRetryAfter{2};
    redisContext* context_ = nullptr;
    std::chrono::steady_clock::time_point retryAt_{};
    bool warned_ = false;
};

}  // namespace spaceduel
