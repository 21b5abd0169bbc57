#include "platform/net/enet_link.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <variant>

#include "core/printable_text.h"
#include "platform/net/host_port.h"
#include "platform/net/loopback_bridge.h"
#include "platform/net/udp_carrier.h"

namespace spaceduel {

namespace {

// Channel 0 carries the game's messages, reliable and in order; channel 1
// the keys and pings, unsequenced, so that a packet lost or being sent
// again on channel 0 holds up neither the duel nor the round trip.
constexpr enet_uint8 kGameChannel = 0;
constexpr enet_uint8 kLooseChannel = 1;
constexpr size_t kChannels = 2;
// Calls beyond the partner are answered only to be refused; the slots are
// many so that a burst of calls that never finish cannot fill them.
constexpr size_t kPeers = 64;
// A caller of the host that has not greeted by then is sent away: long
// enough for a greeting sent again a few times on a slow, lossy line.
constexpr int64_t kGreetingNs = 10000000000;
// A call that is not through after this long, while half the slots are
// taken, is dropped without a word: a real caller finishes its call in a
// round trip, and calls again.
constexpr int64_t kHalfOpenNs = 1000000000;
// While fewer slots than this are free, the oldest calls not yet through
// are dropped at once, so a burst of calls leaves room for a real one.
constexpr size_t kFreeSlots = 8;
// A guest that has heard nothing this long says so, and keeps calling.
constexpr int64_t kNoAnswerNs = 3000000000;
// How long a machine that leaves waits for its last messages to be taken:
// ENet sends again what is lost after about a round trip, so a few round
// trips of the link, and never so long that a partner already gone holds
// the end up for long.
constexpr int64_t kLeaveLeastNs = 200000000;
constexpr int64_t kLeaveMostNs = 3000000000;
// ENet gives a peer up only after this much silence: the duel itself says
// when the other machine is gone, and a line that comes back within it
// goes on.
constexpr enet_uint32 kPeerSilenceMs = 25000;
// How far ENet's datagrams may pass its MTU.
constexpr size_t kMtuSlack = 32;
// After this many bad messages from the partner, one more line says so only
// every so many.
constexpr int kBadMessageLines = 3;

bool StartEnet() {
    static const bool started = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return started;
}

// ENet's own socket is on the loopback: the bridge carries its datagrams.
ENetHost* MakeHost(size_t peers) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* host = enet_host_create(&address, peers, kChannels, 0, 0);
    if (host == nullptr) return nullptr;
    // A packet that is not whole, or not ENet's, is dropped unread.
    host->checksum = enet_crc32;
    // Nothing larger than the largest message is taken in, or waited for.
    host->maximumPacketSize = kMaxPacketBytes;
    host->maximumWaitingData = 16 * kMaxPacketBytes;
    return host;
}

}  // namespace

EnetLink::EnetLink(ENetHost* host, bool listening, uint32_t build) : host_(host), listening_(listening), build_(build) {}

int64_t EnetLink::NowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EnetLink::~EnetLink() {
    if (host_ != nullptr) enet_host_destroy(host_);
}

std::unique_ptr<EnetLink> EnetLink::Listen(uint16_t port, uint32_t build, std::string& error) {
    std::unique_ptr<UdpCarrier> carrier = UdpCarrier::Open(port, error);
    if (!carrier) return nullptr;
    return Bridged(std::move(carrier), std::nullopt, true, build, error);
}

std::unique_ptr<EnetLink> EnetLink::Join(const std::string& name, uint16_t port, uint32_t build, std::string& error) {
    const std::optional<UdpAddress> far = FindMachine(name, port, error);
    if (!far) return nullptr;
    std::unique_ptr<UdpCarrier> carrier = UdpCarrier::Open(0, error);
    if (!carrier) return nullptr;
    std::unique_ptr<EnetLink> link = Bridged(std::move(carrier), far, false, build, error);
    if (link) link->callee_ = HostPortText({name, port});
    return link;
}

std::unique_ptr<EnetLink> EnetLink::Over(std::unique_ptr<DatagramCarrier> carrier, const UdpAddress& far,
                                         bool hosting, uint32_t build, std::string& error) {
    // Only the other seat is let in: the carrier brings nobody else's bytes.
    std::unique_ptr<EnetLink> link =
        Bridged(std::move(carrier), hosting ? std::nullopt : std::optional(far), false, build, error);
    if (link && hosting && !link->bridge_->StandIn(far)) {
        error = "cannot start the network";
        return nullptr;
    }
    if (link) link->callee_ = "the room's host";
    return link;
}

std::unique_ptr<EnetLink> EnetLink::Bridged(std::unique_ptr<DatagramCarrier> carrier,
                                            const std::optional<UdpAddress>& calling, bool strangers,
                                            uint32_t build, std::string& error) {
    ENetHost* host = StartEnet() ? MakeHost(calling ? 1 : kPeers) : nullptr;
    if (host == nullptr) {
        error = "cannot start the network";
        return nullptr;
    }
    // ENet's datagrams fit the carrier whole (its headers and checksum may
    // pass its MTU by a few bytes); a peer takes the smaller of two sides'.
    host->mtu = static_cast<enet_uint32>(std::min<size_t>(host->mtu, carrier->MostBytes() - kMtuSlack));
    // Each slot took the MTU when the host was made.
    for (ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) enet_peer_reset(peer);
    std::unique_ptr<EnetLink> link(new EnetLink(host, !calling, build));
    link->bridge_ = std::make_unique<LoopbackBridge>(std::move(carrier), host->address.port, strangers);
    if (calling) {
        const std::optional<uint16_t> standIn = link->bridge_->StandIn(*calling);
        if (!standIn) {
            error = "cannot start the network";
            return nullptr;
        }
        link->callPort_ = *standIn;
        link->callStart_ = link->NowNs();
        link->Call();
    }
    return link;
}

void EnetLink::Call() {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = callPort_;
    calling_ = enet_host_connect(host_, &address, kChannels, 0);
}

int EnetLink::Turn(ENetEvent* event, int waitMs) {
    const int64_t until = NowNs() + int64_t{waitMs} * 1000000;
    for (;;) {
        bridge_->PassIn();
        const int got = ServiceEnet(event);
        const int64_t left = until - NowNs();
        if (got != 0 || left <= 0) return got;
        bridge_->Wait(static_cast<int>((left + 999999) / 1000000));
    }
}

// ENet sends only in its service and its flush: the bridge looks for its
// datagrams only after one that sent some.
int EnetLink::ServiceEnet(ENetEvent* event) {
    const enet_uint32 sent = host_->totalSentPackets;
    const int got = event != nullptr ? enet_host_service(host_, event, 0) : (enet_host_flush(host_), 0);
    if (host_->totalSentPackets != sent) bridge_->PassOut();
    return got;
}

void EnetLink::Flush() { ServiceEnet(nullptr); }

void EnetLink::Notice(const std::string& line) { notices_.push_back(line); }

std::vector<std::string> EnetLink::TakeNotices() { return std::exchange(notices_, {}); }

void EnetLink::Refuse(ENetPeer* peer, RefuseReason reason, const std::string& notice) {
    const std::vector<uint8_t> bytes = EncodeMessage(RefuseMessage{reason});
    enet_peer_send(peer, kGameChannel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_peer_disconnect_later(peer, 0);
    peer->data = this;  // refused: whatever else it sends is not read
    Notice(notice);
}

void EnetLink::Received(ENetPeer* peer, enet_uint8 channel, const uint8_t* data, size_t length) {
    std::optional<NetMessage> message = DecodeMessage({data, length});
    // Each kind comes on its own channel.
    if (message && (channel != kGameChannel) != MayComeOutOfOrder(*message)) message.reset();
    if (peer != partner_) {
        // A refused caller's last words, or a caller while the duel is on.
        if (!listening_ || partner_ != nullptr || peer->data != nullptr) return;
        // The first word of a caller is its greeting, or it is no spaceduel.
        const HelloMessage* hello = message ? std::get_if<HelloMessage>(&*message) : nullptr;
        if (hello == nullptr || hello->magic != kNetMagic) {
            Refuse(peer, RefuseReason::Stranger, "refused a caller that does not speak spaceduel");
            return;
        }
        if (hello->protocol != kNetProtocol || hello->build != build_) {
            Refuse(peer, RefuseReason::Version, "refused a caller running another version of spaceduel");
            return;
        }
        partner_ = peer;
        bridge_->Keep(peer->address.port);
        std::erase_if(callers_, [peer](const auto& c) { return c.first == peer; });
        lastHeard_ = NowNs();
        inbox_.push_back(*message);
        return;
    }
    if (!message) {
        ++droppedMessages_;
        if (droppedMessages_ <= kBadMessageLines || droppedMessages_ % 1000 == 0)
            Notice("dropped a bad message from the other machine (" + std::to_string(droppedMessages_) + " so far)");
        return;
    }
    lastHeard_ = NowNs();
    // A refusal is the host's first and only word to a guest: later on, it
    // is no one's.
    const RefuseMessage* refusal = std::get_if<RefuseMessage>(&*message);
    if (refusal != nullptr && !listening_ && !heardPartner_) {
        gone_ = true;
        goneReason_ = RefuseText(refusal->reason);
        return;
    }
    heardPartner_ = true;
    inbox_.push_back(*message);
}

void EnetLink::Service(int waitMs) {
    ENetEvent event;
    // One turn of the network; the events it brought are taken one by one
    // without another.
    int got = Turn(&event, waitMs < 0 ? 0 : waitMs);
    const bool any = got > 0;
    for (; got > 0; got = enet_host_check_events(host_, &event)) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                event.peer->data = nullptr;  // a slot of ENet's may be used again
                enet_peer_timeout(event.peer, 0, kPeerSilenceMs, kPeerSilenceMs);
                // The duel sends again what is lost itself: ENet is not to
                // drop its unsequenced packets for a round trip that varies.
                enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                if (!listening_) {
                    if (event.peer == calling_ && partner_ == nullptr) {
                        partner_ = event.peer;
                        calling_ = nullptr;
                        lastHeard_ = NowNs();
                        Send(HelloMessage{kNetMagic, kNetProtocol, build_});
                    }
                } else if (partner_ != nullptr) {
                    Refuse(event.peer, RefuseReason::Full, "refused a third machine: the duel is on");
                } else {
                    callers_.push_back({event.peer, NowNs()});
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                Received(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                std::erase_if(callers_, [&event](const auto& c) { return c.first == event.peer; });
                if (event.peer == partner_) {
                    partner_ = nullptr;
                    if (!gone_) goneReason_ = "the other machine has left";
                    gone_ = true;
                } else if (event.peer == calling_) {
                    Call();  // nobody answered yet: call again
                }
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    // What the events called for (a greeting, a refusal) goes at once.
    if (any) Flush();
    const int64_t now = NowNs();
    if (listening_) DropHalfOpen(now);
    if (!listening_ && partner_ == nullptr && !saidNoAnswer_ && now - callStart_ > kNoAnswerNs) {
        saidNoAnswer_ = true;
        Notice("no answer from " + Calling() + " yet");
    }
    for (auto it = callers_.begin(); it != callers_.end();) {
        if (now - it->second < kGreetingNs || it->first->data != nullptr) {
            it = it->first->data != nullptr ? callers_.erase(it) : it + 1;
            continue;
        }
        Refuse(it->first, RefuseReason::Stranger, "refused a caller that said nothing");
        it = callers_.erase(it);
    }
}

bool EnetLink::Unanswered() const { return saidNoAnswer_ && partner_ == nullptr && !gone_; }

std::string EnetLink::Calling() const { return callee_; }

void EnetLink::DropHalfOpen(int64_t now) {
    size_t busy = 0;
    for (ENetPeer* peer = host_->peers; peer < host_->peers + host_->peerCount; ++peer)
        if (peer->state != ENET_PEER_STATE_DISCONNECTED) ++busy;
    std::erase_if(halfOpen_, [](const auto& h) {
        return (h.first->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                h.first->state != ENET_PEER_STATE_CONNECTION_PENDING) ||
               h.first->connectID != h.second.first;
    });
    for (ENetPeer* peer = host_->peers; peer < host_->peers + host_->peerCount; ++peer) {
        const bool calling =
            peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer->state == ENET_PEER_STATE_CONNECTION_PENDING;
        if (calling && !halfOpen_.contains(peer)) halfOpen_[peer] = {peer->connectID, now};
    }
    if (busy * 2 < kPeers) return;
    std::vector<std::pair<int64_t, ENetPeer*>> oldestFirst;
    for (const auto& [peer, call] : halfOpen_) oldestFirst.push_back({call.second, peer});
    std::sort(oldestFirst.begin(), oldestFirst.end());
    for (const auto& [since, peer] : oldestFirst) {
        if (now - since < kHalfOpenNs && busy + kFreeSlots <= kPeers) break;
        enet_peer_reset(peer);
        halfOpen_.erase(peer);
        ++droppedCalls_;
        --busy;
        if (droppedCalls_ == 1 || droppedCalls_ % 100 == 0)
            Notice("dropped calls that did not go through (" + std::to_string(droppedCalls_) + " so far)");
    }
}

std::optional<NetMessage> EnetLink::Next() {
    if (inbox_.empty()) return std::nullopt;
    NetMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    return m;
}

void EnetLink::Send(const NetMessage& message) {
    if (partner_ == nullptr) return;
    const std::vector<uint8_t> bytes = EncodeMessage(message);
    const bool loose = MayComeOutOfOrder(message);
    enet_peer_send(partner_, loose ? kLooseChannel : kGameChannel,
                   enet_packet_create(bytes.data(), bytes.size(),
                                      loose ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE));
}

void EnetLink::ForgetPartner() {
    if (partner_ != nullptr) {
        partner_->data = this;  // forgotten: whatever else it sends is not read
        enet_peer_disconnect_later(partner_, 0);
    }
    partner_ = nullptr;
    gone_ = false;
    goneReason_.clear();
    inbox_.clear();
}

void EnetLink::Close() {
    if (partner_ == nullptr) return;
    enet_host_flush(host_);
    // The goodbye goes once everything sent before it is through, and its
    // answer says the partner has it all; the partner's heartbeat covers a
    // goodbye that is never answered. On a slow link a lost last stream is
    // sent again only after a round trip: a fixed moment would leave the
    // partner short of the duel's end.
    enet_peer_disconnect_later(partner_, 0);
    const int64_t leave = std::clamp<int64_t>(4 * int64_t{partner_->roundTripTime} * 1000000, kLeaveLeastNs, kLeaveMostNs);
    const int64_t until = NowNs() + leave;
    ENetEvent event;
    while (NowNs() < until && Turn(&event, 10) >= 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == partner_) break;
    }
    partner_ = nullptr;
}

}  // namespace spaceduel
