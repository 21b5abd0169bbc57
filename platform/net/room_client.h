#pragma once
// A player's or a watcher's end of the room server, over UDP: one socket,
// which also reaches the other player directly once the server has told
// each side the other's public address (both send at once, and the routers
// between let the answers in). Everything from the server is decoded here;
// bytes from anyone else arrive as they are, for the link above to judge.
// Requests to the server may be lost: the waiting calls send them again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>

#include "platform/net/room_message.h"

namespace spaceduel {

// One datagram that did not come from the server, and who sent it.
struct DirectDatagram {
    PublicAddress from;
    std::vector<uint8_t> bytes;
};

class RoomClient {
public:
    // A socket towards `host`:`port` (a name or a numeric address); nothing
    // and a line in `error` when it cannot be made.
    static std::unique_ptr<RoomClient> Open(const std::string& host, uint16_t port, std::string& error);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // The first requests, each waiting at most `timeoutMs` for the answer
    // and asking again every half second; false with Refusal() or
    // Elsewhere() set, or on the timeout.
    bool MakeRoom(int timeoutMs);
    bool Join(const RoomCode& code, int timeoutMs);
    bool Watch(const RoomCode& code, int timeoutMs);

    // With the seat's token: still here (about once a second), the other
    // seat's bytes through the server, the agreed stream, goodbye.
    void Stay();
    void Relay(std::span<const uint8_t> payload);
    void Record(uint32_t offset, std::span<const uint8_t> payload);
    void Bye();
    // With the watcher's token: the stream from `offset` on.
    void Read(uint32_t offset);
    // Straight to the other player's public address.
    void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes);
    // The same with a TTL (hop limit) of `hops` for this datagram alone.
    void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops);

    // Takes what arrived, waiting at most `waitMs` for the first datagram.
    // Server messages come back decoded (a proof of a new address is
    // answered at once, and comes back too); the rest go to TakeDirect().
    std::vector<RoomMessage> Service(int waitMs);
    std::vector<std::vector<uint8_t>> TakeDirect();
    // The same, with who sent each.
    std::vector<DirectDatagram> TakeDirectFrom();

    const std::optional<RoomCode>& Code() const { return code_; }
    const std::optional<RoomToken>& Token() const { return token_; }
    // The other seat's public address, once the server introduced it.
    const std::optional<PublicAddress>& Other() const { return other_; }
    const std::optional<RefusedReason>& Refusal() const { return refusal_; }
    const std::optional<std::string>& Elsewhere() const { return elsewhere_; }
    // Whether this socket's port is `port` (the tests give a seat a new one).
    uint16_t LocalPort() const;
    // This socket's port on each of the machine's own addresses that
    // another machine could reach (not loopback, not link-local).
    std::vector<PublicAddress> LocalAddresses() const;
    // A new socket, so the server sees a new address: a line that dropped.
    bool Rebind();

private:
    RoomClient(int fd, sockaddr_in6 server);
    void SendToServer(const RoomMessage& m);
    bool Await(const RoomMessage& request, int timeoutMs);
    void Take(const RoomMessage& m);

    int fd_ = -1;
    sockaddr_in6 server_{};
    std::optional<RoomCode> code_;
    std::optional<RoomToken> token_;
    std::optional<PublicAddress> other_;
    std::optional<RefusedReason> refusal_;
    std::optional<std::string> elsewhere_;
    bool answered_ = false;
    std::vector<DirectDatagram> direct_;
};

}  // namespace spaceduel
