#pragma once
// The messages between a player (or a watcher) and the room server, and
// their bytes: one UDP datagram or one binary WebSocket message each, a type
// byte, then fixed little-endian fields, with any payload last. The players'
// own bytes (relayed or recorded) are opaque here: the server bounds them
// and passes them on, it never reads them. A message that is not exactly one
// well-formed message of a known type, within its bounds, decodes to
// nothing.
//
// Nobody is answered with more bytes than they sent until they have shown
// they receive at their address: the three first requests (a room, a seat
// by code, a watch by code) are padded to kRequestBytes, and everything
// after them carries the secret token the server sent to that address.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace spaceduel {

// A room's code: kRoomCodeLength characters of kRoomCodeAlphabet, 31 signs
// that cannot be taken for one another (no 0/O, no 1/I/L): about 30 bits.
inline constexpr char kRoomCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr size_t kRoomCodeLength = 6;
using RoomCode = std::array<char, kRoomCodeLength>;
// The code as typed by a player: upper or lower case, spaces and dashes
// left out; nothing if it is not a code.
std::optional<RoomCode> ParseRoomCode(const std::string& typed);
std::string CodeText(const RoomCode& code);

// A seat's or a watcher's secret, from the server to that address alone.
inline constexpr size_t kTokenBytes = 16;
using RoomToken = std::array<uint8_t, kTokenBytes>;
// What the server asks of a token holder calling from a new address.
inline constexpr size_t kProofBytes = 8;
using AddressProof = std::array<uint8_t, kProofBytes>;

// The first requests are padded to this, so the answers fit inside them.
inline constexpr size_t kRequestBytes = 64;
// The most of the players' bytes one message carries (fits one datagram on
// any path), and the most one room keeps of its stream for watchers.
inline constexpr size_t kMaxPayloadBytes = 1200;
inline constexpr size_t kMaxRoomMessageBytes = 1 + kTokenBytes + 8 + kMaxPayloadBytes;
inline constexpr size_t kMaxStreamBytes = 4u << 20;
// The room server's ports when none is given: UDP for the windows,
// WebSocket for the pages (behind the proxy that speaks TLS).
inline constexpr uint16_t kDefaultRoomPort = 47475;
inline constexpr uint16_t kDefaultRoomWebSocketPort = 47476;
// A server's name, as the directory tells a guest where its room is.
inline constexpr size_t kMaxServerNameBytes = kRequestBytes - 2;

// ---- player or watcher to server ----

// A host asks for a room.
struct MakeRoomRequest {
    bool operator==(const MakeRoomRequest&) const = default;
};
// A guest asks for the other seat of the room with this code.
struct JoinRoomRequest {
    RoomCode code{};
    bool operator==(const JoinRoomRequest&) const = default;
};
// Anyone with the code asks to watch.
struct WatchRoomRequest {
    RoomCode code{};
    bool operator==(const WatchRoomRequest&) const = default;
};
// A seat says it is still there, about once a second; from a new address
// it carries the proof the server gave that address (ProveAddress).
struct StayRequest {
    RoomToken token{};
    std::optional<AddressProof> proof;
    bool operator==(const StayRequest&) const = default;
};
// To the other seat, through the server.
struct RelayRequest {
    RoomToken token{};
    std::vector<uint8_t> payload;
    bool operator==(const RelayRequest&) const = default;
};
// The room's agreed stream, from `offset` on; what the server already has
// is not taken twice, so both seats may send the same stream.
struct RecordRequest {
    RoomToken token{};
    uint32_t offset = 0;
    std::vector<uint8_t> payload;
    bool operator==(const RecordRequest&) const = default;
};
// A watcher asks for the stream from `offset` on (and so says how far it got).
struct ReadRequest {
    RoomToken token{};
    uint32_t offset = 0;
    bool operator==(const ReadRequest&) const = default;
};
// A seat or a watcher leaves for good.
struct ByeRequest {
    RoomToken token{};
    bool operator==(const ByeRequest&) const = default;
};

// ---- server to player or watcher ----

// The host's seat in a new room.
struct RoomMadeReply {
    RoomCode code{};
    RoomToken token{};
    bool operator==(const RoomMadeReply&) const = default;
};
// The guest's seat.
struct JoinedReply {
    RoomToken token{};
    bool operator==(const JoinedReply&) const = default;
};
// A watcher's place.
struct WatchingReply {
    RoomToken token{};
    bool operator==(const WatchingReply&) const = default;
};
// How the server sees a side: over which transport, from which public
// address (an IPv4 address is IPv4-mapped), so the two may try each other
// directly.
enum class Transport : uint8_t { Udp = 0, WebSocket = 1 };
struct PublicAddress {
    Transport transport = Transport::Udp;
    std::array<uint8_t, 16> ip{};
    uint16_t port = 0;
    bool operator==(const PublicAddress&) const = default;
};
// To each seat once both are there, and again when the other one moves.
struct MetReply {
    uint8_t seat = 0;  // the receiver's own seat: 0 the host, 1 the guest
    PublicAddress other;
    bool operator==(const MetReply&) const = default;
};
// The answer to a stay while the other seat is empty.
struct WaitingReply {
    uint8_t seat = 0;
    bool operator==(const WaitingReply&) const = default;
};
// The token was shown from a new address: stay again with this proof.
struct ProveAddressReply {
    AddressProof proof{};
    bool operator==(const ProveAddressReply&) const = default;
};
// The other seat's bytes.
struct RelayedReply {
    std::vector<uint8_t> payload;
    bool operator==(const RelayedReply&) const = default;
};
// How much of the stream the server holds now: at once after a piece that
// did not land at the stream's end, else a few times a second. A sender
// sends again from there what it has not seen taken for a while.
struct RecordedReply {
    uint32_t size = 0;
    bool operator==(const RecordedReply&) const = default;
};
// A piece of the stream, and how long it is by now.
struct StreamReply {
    uint32_t offset = 0;
    uint32_t total = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const StreamReply&) const = default;
};
// A seat left, or was not heard for too long: to the other seat and to
// the room's watchers.
struct GoneReply {
    uint8_t seat = 0;
    bool operator==(const GoneReply&) const = default;
};
// The room is kept by another server: ask there.
struct ElsewhereReply {
    std::string server;
    bool operator==(const ElsewhereReply&) const = default;
};
enum class RefusedReason : uint8_t {
    NoSuchRoom = 1,  // a wrong code, or a room that expired
    RoomFull = 2,    // both seats are taken, or no more watchers
    TooMany = 3,     // this address asked too often
    NotYours = 4,    // an unknown token, or a watcher's where a seat's is needed
    TooLong = 5,     // the room's stream is full
    ServerFull = 6,  // no more rooms here
};
struct RefusedReply {
    RefusedReason reason = RefusedReason::NoSuchRoom;
    bool operator==(const RefusedReply&) const = default;
};

using RoomMessage =
    std::variant<MakeRoomRequest, JoinRoomRequest, WatchRoomRequest, StayRequest, RelayRequest, RecordRequest,
                 ReadRequest, ByeRequest, RoomMadeReply, JoinedReply, WatchingReply, MetReply, WaitingReply,
                 ProveAddressReply, RelayedReply, RecordedReply, StreamReply, GoneReply, ElsewhereReply, RefusedReply>;

std::vector<uint8_t> EncodeRoomMessage(const RoomMessage& message);
std::optional<RoomMessage> DecodeRoomMessage(std::span<const uint8_t> bytes);

const char* RefusedText(RefusedReason reason);

}  // namespace spaceduel
