#pragma once
// The window's seat in a room duel, whoever is in the other seat: another
// window is reached by datagrams (ENet over the room carrier, directly or
// through the server's relay), but a page speaks only WebSocket. So once
// the server has met the two seats and says the other is a page, the seat
// moves to a WebSocket of its own to the server with its token, and the
// duel goes there as the page's does (RelayLink): the same pieces, the
// guest's hello first. A window host cannot know before it is met, so the
// choice is made then; until it is made nothing of the duel is sent. A
// WebSocket that drops is followed by a new one, as the page's is.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/net_link.h"
#include "platform/net/web_socket_address.h"

namespace spaceduel {

class EnetLink;
class NativeWebSocketChannel;
class RelayLink;
class RoomCarrier;
class RoomStreamSender;

class RoomSeatLink : public NetLink {
public:
    // The seat `carrier` holds (the host's when `hosting`); a page in the
    // other seat is met through the server's WebSocket at `webSocket`,
    // trusting the certificates in `caFile` too for a wss:// one. Nothing,
    // and one line in `error`, when ENet cannot be had.
    static std::unique_ptr<RoomSeatLink> Over(std::unique_ptr<RoomCarrier> carrier, bool hosting, uint32_t build,
                                              const WebSocketAddress& webSocket, const std::string& caFile,
                                              std::string& error);
    ~RoomSeatLink() override;
    RoomSeatLink(const RoomSeatLink&) = delete;
    RoomSeatLink& operator=(const RoomSeatLink&) = delete;

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    void Flush() override;
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override;
    bool PartnerGone() const override;
    const std::string& GoneReason() const override;
    int64_t NowNs() const override;
    int64_t LastHeardNs() const override;
    void ForgetPartner() override;
    void Close() override;

    // The room's code, as it is shown.
    std::string Code() const;
    // "direct" or "relayed" ("trying" until it is known).
    const char* PathText() const;
    // The other seat is a page: the duel goes through the WebSocket.
    bool WithPage() const { return relay_ != nullptr; }
    // The guest's: nobody has answered its call for a while, and whom it calls.
    bool Unanswered() const;
    std::string Calling() const;
    // The room's watchers' stream, as `sender` copies the run, goes along
    // with the seat's datagrams, or on its WebSocket once it moved there.
    // After the duel, what the server has not taken yet goes, for up to
    // `mostMs`, the WebSocket coming back meanwhile if it drops.
    void StreamTo(RoomStreamSender* sender);
    void SendStreamOut(int mostMs);
    // Tells the server this seat leaves.
    void Bye();

private:
    RoomSeatLink(std::unique_ptr<EnetLink> enet, RoomCarrier& carrier, bool hosting, uint32_t build,
                 WebSocketAddress webSocket, std::string caFile);
    void MoveToPage();
    void ReturnWhenDropped();
    // The wait of a Service, on the socket or, while it is closed, on the clock.
    void WaitOnLine(int waitMs);
    NetLink& Now();
    const NetLink& Now() const;

    std::unique_ptr<EnetLink> enet_;  // owns the carrier
    RoomCarrier& carrier_;
    bool hosting_;
    uint32_t build_;
    WebSocketAddress webSocket_;
    std::string caFile_;
    std::unique_ptr<NativeWebSocketChannel> socket_;
    std::unique_ptr<RelayLink> relay_;
    int64_t nextReturnNs_ = 0;
    RoomStreamSender* sender_ = nullptr;
    std::vector<std::string> notices_;
};

}  // namespace spaceduel
