/*
 * Registers room codes in Redis as expiring keys whose value is this server's name, over one
 * blocking connection opened on first use. Claiming, looking up, refreshing and releasing go
 * through Command, which connects if need be, sends, and copies the answer into a Reply. When
 * connecting or sending fails, Command drops the connection and answers ok false at once until a
 * pause is over; a claim then reports false and a lookup nothing.
 */
#include "server/redis_directory.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace spaceduel {

namespace {

// A room's entry outlives the room's ten unused minutes by a little, and is
// refreshed every minute while the room is in use.
constexpr int kEntrySeconds = 11 * 60;

std::string Key(const RoomCode& code) { return "spaceduel:room:" + CodeText(code); }

}  // namespace

std::optional<RedisAddress> ParseRedisAddress(const std::string& text) {
    const std::string scheme = "redis://";
    if (text.rfind(scheme, 0) != 0) return std::nullopt;
    std::string rest = text.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    RedisAddress a;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {  // [IPv6]:port
        const size_t close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        a.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return std::nullopt;
            port = rest.substr(close + 2);
            if (port.empty()) return std::nullopt;
        }
    } else {
        // The first colon splits, so an IPv6 address without brackets leaves a colon in the port
        // and is refused below: fe80::1 gives host fe80 and port ":1".
        const size_t colon = rest.find(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
    }
    if (!port.empty()) {
        // from_chars stops at the first character that is no digit and still succeeds, so 6379x is
        // caught only by comparing end; 65536 parses and falls to the range check.
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
        if (ec != std::errc() || end != port.data() + port.size() || a.port < 1 || a.port > 65535) return std::nullopt;
    }
    if (a.host.empty() || a.host.find_first_of("/@?# ") != std::string::npos) return std::nullopt;
    return a;
}

struct RedisDirectory::Reply {
    bool ok = false;  // the directory answered
    int type = 0;
    std::string text;
    long long integer = 0;
};

RedisDirectory::RedisDirectory(RedisAddress address, std::string self, Log log)
    : address_(std::move(address)), self_(std::move(self)), log_(std::move(log)) {}

RedisDirectory::~RedisDirectory() {
    if (context_) redisFree(context_);
}

RedisDirectory::Reply RedisDirectory::Command(const std::vector<std::string>& args) {
    // After a failure the directory is left alone for a while, so the
    // event loop does not wait on it call after call.
    const auto now = std::chrono::steady_clock::now();
    if (!context_ && now < retryAt_) return {};
    if (!context_) {
        // Half a second, for connecting and then for each wait on the socket.
        const timeval timeout{0, 500000};
        context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout);
        if (context_ && !context_->err) redisSetTimeout(context_, timeout);
    }
    if (!context_ || context_->err) {
        if (!warned_) {
            log_("the room directory at " + address_.host + ":" + std::to_string(address_.port) +
                 " cannot be reached: " + (context_ ? context_->errstr : "no memory"));
            warned_ = true;
        }
        if (context_) redisFree(context_);
        context_ = nullptr;
        retryAt_ = now + kRetryAfter;
        return {};
    }
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    // A null reply means the connection failed or timed out, and hiredis does not allow such a
    // context to be used again. The pause runs from the start of the call: after a half-second
    // timeout, 1.5 of the two seconds are left.
    if (!r) {
        if (!warned_) log_(std::string("the room directory failed: ") + context_->errstr);
        warned_ = true;
        redisFree(context_);
        context_ = nullptr;
        retryAt_ = now + kRetryAfter;
        return {};
    }
    if (warned_) log_("the room directory answers again");
    warned_ = false;
    Reply reply{true, r->type, r->str ? std::string(r->str, r->len) : std::string(), r->integer};
    freeReplyObject(r);
    if (reply.type == REDIS_REPLY_ERROR) {
        log_("the room directory refused a command: " + reply.text);
        reply.ok = false;
    }
    return reply;
}

bool RedisDirectory::Reachable() { return Command({"PING"}).ok; }

bool RedisDirectory::Claim(const RoomCode& code) {
    // NX writes only when the key is absent, in one step, so two servers cannot both win a code.
    // The winner gets a status reply and the loser nil, hence the check of the type.
    const Reply r = Command({"SET", Key(code), self_, "NX", "EX", std::to_string(kEntrySeconds)});
    return r.ok && r.type == REDIS_REPLY_STATUS;
}

std::optional<std::string> RedisDirectory::FindElsewhere(const RoomCode& code) {
    const Reply r = Command({"GET", Key(code)});
    if (!r.ok || r.type != REDIS_REPLY_STRING || r.text == self_ || r.text.empty() ||
        r.text.size() > kMaxServerNameBytes)
        return std::nullopt;
    return r.text;
}

void RedisDirectory::Refresh(const RoomCode& code) { Command({"EXPIRE", Key(code), std::to_string(kEntrySeconds)}); }

// The script runs as one step in Redis, so no other server can claim the code between the get and
// the del. The "1" counts the keys: Key(code) becomes KEYS[1] and self_ becomes ARGV[1].
void RedisDirectory::Release(const RoomCode& code) {
    // Only this server's entry: the code may be another's by now.
    Command({"EVAL", "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) end return 0",
             "1", Key(code), self_});
}

}  // namespace spaceduel
