#pragma once
// The wire between the two machines of a network duel, over ENet: one
// reliable, ordered channel to the other machine, the partner, and one for
// heartbeats that may come out of order. The host
// listens and takes as its partner the first machine whose greeting is a
// spaceduel of the same version; anyone else who calls (a stranger, a
// third machine, another version) is refused with a reason and a line for
// the player, and never reaches the game. Whatever arrives is decoded and
// checked before it is passed on; a bad message is dropped with a line.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/net_message.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace spaceduel {

class NetLink {
public:
    // The host's side, listening on `port` of every address; nullptr and
    // `error` when the port cannot be had.
    static std::unique_ptr<NetLink> Listen(uint16_t port, uint32_t build, std::string& error);
    // The guest's side, calling `host` at `port` (and calling again while
    // nobody answers); nullptr and `error` for a name that is no address.
    static std::unique_ptr<NetLink> Join(const std::string& host, uint16_t port, uint32_t build, std::string& error);
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    // Sends what is queued and takes what arrived, waiting at most `waitMs`
    // for the first event.
    void Service(int waitMs);

    // The partner's next message, in the order sent.
    std::optional<NetMessage> Next();
    // To the partner, reliably and in order (a heartbeat: at once, on its
    // own channel, and may be lost); nothing before there is a partner.
    void Send(const NetMessage& message);
    // What the player should be told (refusals, bad messages), oldest first.
    std::vector<std::string> TakeNotices();

    bool HasPartner() const { return partner_ != nullptr; }
    // The partner hung up, or the host refused this guest (RefusedWith()).
    bool PartnerGone() const { return gone_; }
    const std::string& GoneReason() const { return goneReason_; }
    // Nanoseconds of the host clock when the partner was last heard from.
    int64_t LastHeardNs() const { return lastHeard_; }

    // The host goes back to waiting for a partner (one left before the game).
    void ForgetPartner();

    // Says goodbye: the queue is sent, the partner told, the wire closed.
    void Close();

private:
    NetLink(ENetHost* host, bool listening, uint32_t build);
    void Received(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t length);
    void Refuse(ENetPeer* peer, RefuseReason reason, const std::string& notice);
    void Notice(const std::string& line);
    void Call();

    ENetHost* host_;
    bool listening_;
    uint32_t build_;
    std::string joinHost_;
    uint16_t joinPort_ = 0;
    ENetPeer* calling_ = nullptr;  // the guest's call not yet answered
    ENetPeer* partner_ = nullptr;
    bool gone_ = false;
    std::string goneReason_;
    int64_t lastHeard_ = 0;
    // Callers of the host not yet greeted, and since when (host clock ns): a
    // caller that says nothing for a while is sent away, so the few slots
    // stay free for a real guest.
    std::vector<std::pair<ENetPeer*, int64_t>> callers_;
    std::deque<NetMessage> inbox_;
    std::vector<std::string> notices_;
    int droppedMessages_ = 0;
};

}  // namespace spaceduel
