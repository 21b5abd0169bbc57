#pragma once
// A network duel's datagrams through a room server: the room client waits
// for the server to introduce the other seat (saying it is still there
// about once a second, which keeps the room), then the hole punch finds
// whether the two reach each other directly, and the datagrams go that
// way, or through the server's relay. There is one far machine, the other
// seat, at kOtherSeat; nothing else comes in. The duel's own end-to-end
// lock is above, in the bytes: the server carries them unread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/datagram_carrier.h"
#include "platform/net/room_message.h"

namespace spaceduel {

class RoomClient;
class HolePunch;
class RoomStreamSender;

class RoomCarrier : public DatagramCarrier {
public:
    // Where the link above sees the other seat; no machine's address.
    static constexpr UdpAddress kOtherSeat{{}, 1};

    // The host's seat in a new room of the server at `host`:`port`, or the
    // guest's in the room `code`, each asked for a few times within
    // `timeoutMs`; nothing, and one line in `error`, when the server refuses
    // or does not answer. Without `direct` nothing is sent or taken but
    // through the relay (the other side then finds no direct path either).
    static std::unique_ptr<RoomCarrier> MakeRoom(const std::string& host, uint16_t port, bool direct, int timeoutMs,
                                                 std::string& error);
    static std::unique_ptr<RoomCarrier> JoinRoom(const std::string& host, uint16_t port, const std::string& code,
                                                 bool direct, int timeoutMs, std::string& error);
    ~RoomCarrier() override;
    RoomCarrier(const RoomCarrier&) = delete;
    RoomCarrier& operator=(const RoomCarrier&) = delete;

    // The room's code, as it is shown.
    std::string Code() const;

    void Send(const UdpAddress& to, std::span<const uint8_t> bytes) override;
    std::vector<CarriedDatagram> Take(int waitMs) override;
    size_t MostBytes() const override;

    // Whether the server has introduced the other seat yet.
    bool Met() const;
    // "direct" or "relayed" (and "trying" until the punch knows).
    const char* PathText() const;
    // Tells the server this seat leaves.
    void Bye();

    // From now on the run's recording, as `sender` copies it, goes to the
    // room for its watchers, sent along with the duel's own datagrams.
    void StreamTo(RoomStreamSender* sender) { sender_ = sender; }
    // The duel is over: what of the stream the server has not taken yet
    // goes now, for up to `mostMs`, so the watchers see the end too.
    void SendStreamOut(int mostMs);

    // The other seat is a page, which speaks no datagrams: nothing goes to
    // it from here. The seat moves to a WebSocket of its own with its token
    // (RoomSeatLink), and this carrier is no longer serviced.
    bool OtherIsPage() const { return otherIsPage_; }
    // The seat's token, and the room's code, for that move.
    const std::optional<RoomToken>& Token() const;
    const std::optional<RoomCode>& RoomCodeOf() const;

private:
    class Wire;
    RoomCarrier(std::unique_ptr<RoomClient> client, uint8_t seat, bool direct);
    void Introduced(int64_t nowMs);
    // The server and the other seat silent for a while: the line dropped,
    // or the router's mapping went; a new socket shows the seat's token
    // from a new address.
    void RebindWhenSilent(int64_t nowMs, bool heard);

    std::unique_ptr<RoomClient> client_;
    uint8_t seat_;
    bool direct_;
    std::unique_ptr<Wire> wire_;
    std::unique_ptr<HolePunch> punch_;
    int64_t nextStayMs_ = 0;
    RoomStreamSender* sender_ = nullptr;
    int64_t nextPumpMs_ = 0;
    int64_t heardMs_ = 0;      // the last word of the server or the other seat
    bool punchAgain_ = false;  // rebound: the next introduction is punched for anew
    bool otherIsPage_ = false;
};

}  // namespace spaceduel
