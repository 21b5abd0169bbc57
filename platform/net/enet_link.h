#pragma once
// The wire between the two machines of a network duel over ENet, whose
// datagrams a carrier takes to the other machine (a UDP socket of either
// family, or a room server's client). The host listens and takes as its partner the first machine whose greeting is a
// spaceduel of the same version; anyone else who calls (a stranger, a
// third machine, another version) is refused with a reason and a line for
// the player, and never reaches the game. Whatever arrives is decoded and
// checked before it is passed on; a bad message is dropped with a line.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/datagram_carrier.h"
#include "platform/net/loopback_bridge.h"
#include "platform/net/net_link.h"
#include "platform/net/net_message.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace spaceduel {

class EnetLink : public NetLink {
public:
    // The host's side, listening on `port` of every address of IPv4 and
    // IPv6; nullptr and `error` when the port cannot be had.
    static std::unique_ptr<EnetLink> Listen(uint16_t port, uint32_t build, std::string& error);
    // The guest's side, calling `host` (a name, or an address of either
    // family) at `port`, and calling again while nobody answers; nullptr
    // and `error` for a name that is found nowhere.
    static std::unique_ptr<EnetLink> Join(const std::string& host, uint16_t port, uint32_t build, std::string& error);
    // Either side over `carrier`, with the one machine at `far` (a room's
    // other seat): the host listens for it, the guest calls it.
    static std::unique_ptr<EnetLink> Over(std::unique_ptr<DatagramCarrier> carrier, const UdpAddress& far,
                                          bool hosting, uint32_t build, std::string& error);
    ~EnetLink() override;
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    void Flush() override;
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override { return partner_ != nullptr; }
    bool PartnerGone() const override { return gone_; }
    const std::string& GoneReason() const override { return goneReason_; }
    int64_t NowNs() const override;
    int64_t LastHeardNs() const override { return lastHeard_; }
    void ForgetPartner() override;
    void Close() override;

    // The guest's: nobody has answered its call for a while (it keeps
    // calling), and whom it calls, as HOST:PORT (or the room's host).
    bool Unanswered() const;
    std::string Calling() const;

private:
    EnetLink(ENetHost* host, bool listening, uint32_t build);
    static std::unique_ptr<EnetLink> Bridged(std::unique_ptr<DatagramCarrier> carrier,
                                             const std::optional<UdpAddress>& calling, bool strangers,
                                             uint32_t build, std::string& error);
    // ENet's turn: the bridge passes on what waits, ENet takes it and sends.
    int Turn(ENetEvent* event, int waitMs);
    // ENet's own service, or its flush: what it sent goes on at once.
    int ServiceEnet(ENetEvent* event);
    void Received(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t length);
    void Refuse(ENetPeer* peer, RefuseReason reason, const std::string& notice);
    void Notice(const std::string& line);
    void Call();
    void DropHalfOpen(int64_t now);

    ENetHost* host_;
    std::unique_ptr<LoopbackBridge> bridge_;
    bool listening_;
    uint32_t build_;
    std::string callee_;
    uint16_t callPort_ = 0;  // the bridge's stand-in for the machine called
    ENetPeer* calling_ = nullptr;  // the guest's call not yet answered
    ENetPeer* partner_ = nullptr;
    bool gone_ = false;
    std::string goneReason_;
    int64_t lastHeard_ = 0;
    // Callers of the host not yet greeted, and since when (host clock ns): a
    // caller that says nothing for a while is sent away, so the few slots
    // stay free for a real guest.
    std::vector<std::pair<ENetPeer*, int64_t>> callers_;
    // Calls to the host not yet through: the call's id, and since when.
    std::map<ENetPeer*, std::pair<uint32_t, int64_t>> halfOpen_;
    int64_t droppedCalls_ = 0;
    int64_t callStart_ = 0;
    bool saidNoAnswer_ = false;
    bool heardPartner_ = false;
    std::deque<NetMessage> inbox_;
    std::vector<std::string> notices_;
    int droppedMessages_ = 0;
};

}  // namespace spaceduel
