#pragma once
// The messages of a network duel, and their bytes on the wire. Every
// message is one ENet packet: a type byte, then fixed little-endian fields,
// with the keys of a stream message last. Nothing the other machine sends
// is trusted: a packet that is not exactly one well-formed message of a
// known type, within its bounds, decodes to nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/key_codes.h"

namespace spaceduel {

// Told in the first message of each side; both must match exactly.
inline constexpr uint32_t kNetMagic = 0x53504455;  // "SPDU"
inline constexpr uint16_t kNetProtocol = 2;

// The most keys one stream message carries; the ordering side sends more in
// several messages. Bounds the largest message at a few kilobytes.
inline constexpr size_t kMaxKeysPerMessage = 512;
inline constexpr size_t kMaxMessageBytes = 32 + kMaxKeysPerMessage * 13;
// A sealed message is one message and the seal's own bytes around it.
inline constexpr size_t kMaxSealedBytes = kMaxMessageBytes + 64;
inline constexpr size_t kMaxPacketBytes = kMaxSealedBytes + 2;

// Guest to host, first: who is asking to play.
struct HelloMessage {
    uint32_t magic = kNetMagic;
    uint16_t protocol = kNetProtocol;
    uint32_t build = 0;  // the game's own version, as BuildTag()
    bool operator==(const HelloMessage&) const = default;
};

// Host to guest: the game is on, with this input delay in polls.
struct WelcomeMessage {
    uint32_t magic = kNetMagic;
    uint16_t protocol = kNetProtocol;
    uint32_t build = 0;
    uint32_t inputDelay = 0;  // D: every key is stamped at least this far ahead
    uint64_t startTime = 0;   // when the game starts, in seconds since 1970 (the recordings' head)
    bool operator==(const WelcomeMessage&) const = default;
};

// Either way, instead of a game: why not (a reason code, see RefuseReason).
enum class RefuseReason : uint8_t { Version = 1, Full = 2, Stranger = 3 };
struct RefuseMessage {
    RefuseReason reason = RefuseReason::Version;
    bool operator==(const RefuseMessage&) const = default;
};

// The round trip, measured before the game: the other side echoes it.
struct PingMessage {
    uint32_t sequence = 0;
    uint64_t sentNs = 0;  // the sender's clock; only the sender reads it
    bool echo = false;    // false: please echo; true: the echo
    bool operator==(const PingMessage&) const = default;
};

// Guest to host: one key of the guest's player, in that player's codes (an
// extended key is two codes).
struct InputMessage {
    KeyCodes key;  // one code or two
    bool operator==(const InputMessage&) const = default;
};

// One key of the agreed stream.
struct StreamKey {
    uint64_t poll = 0;  // the stamp: the game reads it once its poll count is here
    uint8_t code = 0;
    uint32_t ms = 0;  // when the ordering side stamped it, in ms of the game, for watching
    bool operator==(const StreamKey&) const = default;
};

// Host to guest: the next keys of the agreed stream, and that every key with
// a stamp up to `completeTo` has now been sent (keys stamped later may come
// with it).
struct StreamMessage {
    uint64_t firstIndex = 0;  // the place of keys[0] in the stream
    uint64_t completeTo = 0;
    std::vector<StreamKey> keys;
    bool operator==(const StreamMessage&) const = default;
};

// Either way: the sender is alive, its game at this poll (the host holds
// back while the guest lags far behind).
struct HeartbeatMessage {
    uint64_t polls = 0;
    bool operator==(const HeartbeatMessage&) const = default;
};

// Either way: the hash of the game as it stood at a checkpoint of the run
// (a poll count and how many keys had been read, the same on both sides).
struct HashMessage {
    uint64_t poll = 0;
    uint64_t keysRead = 0;
    uint64_t hash = 0;
    bool operator==(const HashMessage&) const = default;
};

// Either way: the sender found the runs different at this checkpoint poll
// and ends the game.
struct DivergedMessage {
    uint64_t poll = 0;
    bool operator==(const DivergedMessage&) const = default;
};

// Either way: the sender's player paused (true) or went on (false).
struct PauseMessage {
    bool paused = false;
    bool operator==(const PauseMessage&) const = default;
};

// Either way: the sender is leaving (its player quit or cancelled).
struct ByeMessage {
    bool operator==(const ByeMessage&) const = default;
};

// Either way, once the greeting is done: the link's own words (the keys'
// exchange, then every message sealed), opaque here. `outOfOrder`: sealed
// from a message that may be lost or overtaken, and travels as one.
struct SealedMessage {
    bool outOfOrder = false;
    std::vector<uint8_t> bytes;  // 1 to kMaxSealedBytes
    bool operator==(const SealedMessage&) const = default;
};

using NetMessage =
    std::variant<HelloMessage, WelcomeMessage, RefuseMessage, PingMessage, InputMessage, StreamMessage,
                 HeartbeatMessage, HashMessage, DivergedMessage, PauseMessage, ByeMessage, SealedMessage>;

// The messages that may be lost, doubled or overtaken on the way, so are
// sent unsequenced; every other one arrives whole and in order.
bool MayComeOutOfOrder(const NetMessage& message);

std::vector<uint8_t> EncodeMessage(const NetMessage& message);

// The message in `bytes`, or nothing when they are not exactly one valid
// message: an unknown type, a length that does not fit the type, a count
// out of bounds, a field out of range.
std::optional<NetMessage> DecodeMessage(std::span<const uint8_t> bytes);

// One line for the player on a refusal.
std::string RefuseText(RefuseReason reason);

// The game's build, as a number both sides compare: a change of version is
// a refusal.
uint32_t BuildTag(const std::string& version);

}  // namespace spaceduel
