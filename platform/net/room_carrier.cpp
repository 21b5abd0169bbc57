#include "platform/net/room_carrier.h"

#include <chrono>

#include "core/printable_text.h"
#include "platform/net/host_port.h"

#include "platform/net/hole_punch.h"
#include "platform/net/room_client.h"
#include "platform/net/room_message.h"
#include "platform/net/room_stream.h"

namespace spaceduel {

namespace {

// The server loses a seat it has not heard from for a while.
constexpr int64_t kStayEveryMs = 1000;
// The stream goes on well within its sender's half second for a piece
// lost on the way.
constexpr int64_t kPumpEveryMs = 50;
// Three stays unanswered: this seat's way to the server is gone.
constexpr int64_t kRebindAfterMs = 3000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The punch's way to the other seat over the room client's socket; without
// the direct path only the relay is left.
class RoomCarrier::Wire final : public PunchWire {
public:
    Wire(RoomClient& client, bool direct) : client_(client), direct_(direct) {}
    void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops) override {
        if (!direct_) return;
        if (hops > 0)
            client_.SendDirect(to, bytes, hops);
        else
            client_.SendDirect(to, bytes);
    }
    void Relay(std::span<const uint8_t> bytes) override { client_.Relay(bytes); }
    std::vector<DirectDatagram> TakeDirect() override {
        std::vector<DirectDatagram> got = client_.TakeDirectFrom();
        if (!direct_) got.clear();
        return got;
    }
    std::vector<PublicAddress> LocalAddresses() override {
        return direct_ ? client_.LocalAddresses() : std::vector<PublicAddress>{};
    }

    PublicAddress other;  // where the punch looks for the other seat

private:
    RoomClient& client_;
    bool direct_;
};

RoomCarrier::RoomCarrier(std::unique_ptr<RoomClient> client, uint8_t seat, bool direct)
    : client_(std::move(client)), seat_(seat), direct_(direct), wire_(std::make_unique<Wire>(*client_, direct)) {
    // A guest is often introduced in the very answer that seats it.
    heardMs_ = NowMs();
    Introduced(heardMs_);
}

RoomCarrier::~RoomCarrier() = default;

namespace {

// Why the server would not seat this side, as the player is told.
std::string NotSeated(const RoomClient& client, const std::string& server) {
    if (client.Refusal()) return "the room server " + server + " says: " + RefusedText(*client.Refusal());
    if (client.Elsewhere()) return "the room is kept by the server " + *client.Elsewhere() + ": join through it";
    return "no answer from the room server " + server;
}

}  // namespace

std::unique_ptr<RoomCarrier> RoomCarrier::MakeRoom(const std::string& host, uint16_t port, bool direct, int timeoutMs,
                                                   std::string& error) {
    std::unique_ptr<RoomClient> client = RoomClient::Open(host, port, error);
    if (!client) return nullptr;
    if (!client->MakeRoom(timeoutMs)) {
        error = NotSeated(*client, HostPortText({host, port}));
        return nullptr;
    }
    return std::unique_ptr<RoomCarrier>(new RoomCarrier(std::move(client), 0, direct));
}

std::unique_ptr<RoomCarrier> RoomCarrier::JoinRoom(const std::string& host, uint16_t port, const std::string& code,
                                                   bool direct, int timeoutMs, std::string& error) {
    const std::optional<RoomCode> room = ParseRoomCode(code);
    if (!room) {
        error = "a room's code is six letters and digits such as HJK7MN, not " + PrintableQuote(code);
        return nullptr;
    }
    std::unique_ptr<RoomClient> client = RoomClient::Open(host, port, error);
    if (!client) return nullptr;
    if (!client->Join(*room, timeoutMs)) {
        error = NotSeated(*client, HostPortText({host, port}));
        return nullptr;
    }
    return std::unique_ptr<RoomCarrier>(new RoomCarrier(std::move(client), 1, direct));
}

// The relay's bound, the direct path's too: the path may change mid-duel.
size_t RoomCarrier::MostBytes() const { return kMaxPayloadBytes; }

std::string RoomCarrier::Code() const { return client_->Code() ? CodeText(*client_->Code()) : ""; }

bool RoomCarrier::Met() const { return punch_ != nullptr; }

const char* RoomCarrier::PathText() const {
    if (otherIsPage_) return PunchVerdictText(PunchVerdict::Relayed);
    return PunchVerdictText(punch_ ? punch_->Verdict() : PunchVerdict::Trying);
}

void RoomCarrier::Bye() {
    // A seat moved to a page's way leaves from there.
    if (!otherIsPage_) client_->Bye();
}

const std::optional<RoomToken>& RoomCarrier::Token() const { return client_->Token(); }

const std::optional<RoomCode>& RoomCarrier::RoomCodeOf() const { return client_->Code(); }

void RoomCarrier::SendStreamOut(int mostMs) {
    if (sender_ == nullptr) return;
    for (const int64_t until = NowMs() + mostMs; !sender_->AllTaken() && NowMs() < until;) {
        sender_->Pump(*client_, NowMs());
        for (const RoomMessage& m : client_->Service(20)) sender_->Heard(m);
    }
    // The duel's datagrams that came meanwhile are of a duel that is over.
    client_->TakeDirectFrom();
}

void RoomCarrier::RebindWhenSilent(int64_t nowMs, bool heard) {
    if (heard) heardMs_ = nowMs;
    if (nowMs - heardMs_ < kRebindAfterMs) return;
    heardMs_ = nowMs;  // the new socket has as long to be answered
    if (!client_->Rebind()) return;
    punchAgain_ = punch_ != nullptr;
    client_->Stay();
    nextStayMs_ = nowMs + kStayEveryMs;
}

void RoomCarrier::Introduced(int64_t nowMs) {
    // A seat that comes back from a new address is punched for again, and
    // so is the other seat once this one is back from a new address.
    if (!client_->Other() || otherIsPage_ || (punch_ && !punchAgain_ && *client_->Other() == wire_->other)) return;
    if (client_->Other()->transport == Transport::WebSocket) {
        otherIsPage_ = true;
        return;
    }
    punchAgain_ = false;
    wire_->other = *client_->Other();
    punch_ = std::make_unique<HolePunch>(*wire_, seat_, wire_->other, nowMs);
}

void RoomCarrier::Send(const UdpAddress&, std::span<const uint8_t> bytes) {
    // Before the introduction there is nobody to send to: the link calls again.
    if (punch_) punch_->Send(bytes);
}

std::vector<CarriedDatagram> RoomCarrier::Take(int waitMs) {
    std::vector<CarriedDatagram> got;
    const auto link = [&got](std::span<const uint8_t> bytes) {
        got.push_back({kOtherSeat, {bytes.begin(), bytes.end()}});
    };
    const int64_t now = NowMs();
    if (now >= nextStayMs_) {
        client_->Stay();
        nextStayMs_ = now + kStayEveryMs;
    }
    bool heard = false;
    for (const RoomMessage& m : client_->Service(waitMs)) {
        heard = true;
        if (sender_ != nullptr) sender_->Heard(m);
        if (!punchAgain_ || std::holds_alternative<MetReply>(m)) Introduced(NowMs());
        if (const auto* relayed = std::get_if<RelayedReply>(&m); relayed && punch_) {
            if (!punch_->TakeRelayed(relayed->payload, NowMs())) link(relayed->payload);
        }
    }
    if (sender_ != nullptr && NowMs() >= nextPumpMs_) {
        sender_->Pump(*client_, NowMs());
        nextPumpMs_ = NowMs() + kPumpEveryMs;
    }
    if (!punch_) {
        client_->TakeDirectFrom();  // nobody's yet
        RebindWhenSilent(NowMs(), heard);
        return got;
    }
    punch_->Step(NowMs());
    for (const std::vector<uint8_t>& bytes : punch_->TakeDirect()) {
        heard = true;
        link(bytes);
    }
    // A direct duel goes on while the other seat is heard, the server or not.
    RebindWhenSilent(NowMs(), heard);
    return got;
}

}  // namespace spaceduel
