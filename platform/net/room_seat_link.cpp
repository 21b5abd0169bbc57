#include "platform/net/room_seat_link.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "core/printable_text.h"
#include "platform/net/enet_link.h"
#include "platform/net/native_web_socket_channel.h"
#include "platform/net/relay_link.h"
#include "platform/net/room_carrier.h"
#include "platform/net/room_stream.h"

namespace spaceduel {

namespace {

constexpr int64_t kNsPerMs = 1000000;

}  // namespace

std::unique_ptr<RoomSeatLink> RoomSeatLink::Over(std::unique_ptr<RoomCarrier> carrier, bool hosting, uint32_t build,
                                                 const WebSocketAddress& webSocket, const std::string& caFile,
                                                 std::string& error) {
    RoomCarrier& seat = *carrier;
    std::unique_ptr<EnetLink> enet = EnetLink::Over(std::move(carrier), RoomCarrier::kOtherSeat, hosting, build, error);
    if (!enet) return nullptr;
    return std::unique_ptr<RoomSeatLink>(
        new RoomSeatLink(std::move(enet), seat, hosting, build, webSocket, caFile));
}

RoomSeatLink::RoomSeatLink(std::unique_ptr<EnetLink> enet, RoomCarrier& carrier, bool hosting, uint32_t build,
                           WebSocketAddress webSocket, std::string caFile)
    : enet_(std::move(enet)),
      carrier_(carrier),
      hosting_(hosting),
      build_(build),
      webSocket_(std::move(webSocket)),
      caFile_(std::move(caFile)) {}

RoomSeatLink::~RoomSeatLink() = default;

NetLink& RoomSeatLink::Now() { return relay_ ? static_cast<NetLink&>(*relay_) : *enet_; }

const NetLink& RoomSeatLink::Now() const { return relay_ ? static_cast<const NetLink&>(*relay_) : *enet_; }

void RoomSeatLink::MoveToPage() {
    socket_ = NativeWebSocketChannel::Open(webSocket_, caFile_);
    relay_ = std::make_unique<RelayLink>(*socket_, build_);
    relay_->MoveSeat(hosting_, *carrier_.RoomCodeOf(), *carrier_.Token());
    notices_.push_back("the other player is on a page: the duel goes through the room server's WebSocket at " +
                       PrintableText(WebSocketAddressText(webSocket_)));
}

void RoomSeatLink::Service(int waitMs) {
    if (!relay_) {
        enet_->Service(waitMs);
        if (!carrier_.OtherIsPage()) return;
        MoveToPage();
        waitMs = 0;
    }
    WaitOnLine(waitMs);
    relay_->Service(0);
    ReturnWhenDropped();
}

void RoomSeatLink::WaitOnLine(int waitMs) {
    if (!socket_->Closed()) return socket_->Wait(waitMs);
    // A closed socket has nothing to wait on: the seat waits on its own,
    // until its next try to come back at most.
    int64_t ns = int64_t{std::max(waitMs, 0)} * kNsPerMs;
    if (!relay_->Lost()) ns = std::min(ns, nextReturnNs_ - NowNs());
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

void RoomSeatLink::ReturnWhenDropped() {
    // As the page does: a new WebSocket a second, while the server keeps the seat.
    constexpr int64_t kTryEveryNs = 1000 * kNsPerMs;
    const int64_t now = NowNs();
    if (!relay_->Dropped() || now < nextReturnNs_) return;
    nextReturnNs_ = now + kTryEveryNs;
    std::unique_ptr<NativeWebSocketChannel> fresh = NativeWebSocketChannel::Open(webSocket_, caFile_);
    relay_->Resume(*fresh);
    socket_ = std::move(fresh);
}

std::optional<NetMessage> RoomSeatLink::Next() { return Now().Next(); }

void RoomSeatLink::Send(const NetMessage& message) { Now().Send(message); }

void RoomSeatLink::Flush() { Now().Flush(); }

std::vector<std::string> RoomSeatLink::TakeNotices() {
    std::vector<std::string> lines = std::exchange(notices_, {});
    for (std::string& line : enet_->TakeNotices()) lines.push_back(std::move(line));
    if (relay_)
        for (std::string& line : relay_->TakeNotices()) lines.push_back(std::move(line));
    return lines;
}

bool RoomSeatLink::HasPartner() const { return Now().HasPartner(); }

bool RoomSeatLink::PartnerGone() const { return Now().PartnerGone(); }

const std::string& RoomSeatLink::GoneReason() const { return Now().GoneReason(); }

int64_t RoomSeatLink::NowNs() const { return enet_->NowNs(); }

int64_t RoomSeatLink::LastHeardNs() const {
    // Both clocks are the machine's steady one.
    return Now().LastHeardNs();
}

void RoomSeatLink::ForgetPartner() { Now().ForgetPartner(); }

void RoomSeatLink::Close() {
    if (relay_) relay_->Close();
    enet_->Close();
}

std::string RoomSeatLink::Code() const { return carrier_.Code(); }

const char* RoomSeatLink::PathText() const { return carrier_.PathText(); }

bool RoomSeatLink::Unanswered() const { return !relay_ && enet_->Unanswered(); }

std::string RoomSeatLink::Calling() const { return enet_->Calling(); }

void RoomSeatLink::StreamTo(RoomStreamSender* sender) {
    sender_ = sender;
    if (WithPage())
        relay_->StreamTo(sender);
    else
        carrier_.StreamTo(sender);
}

void RoomSeatLink::SendStreamOut(int mostMs) {
    if (!WithPage()) return carrier_.SendStreamOut(mostMs);
    if (sender_ == nullptr) return;
    // A line that drops meanwhile comes back for the stream's last lines.
    const int64_t until = NowNs() + int64_t{mostMs} * kNsPerMs;
    while (!sender_->AllTaken() && !relay_->Lost() && NowNs() < until) Service(20);
}

void RoomSeatLink::Bye() {
    if (relay_) {
        relay_->StreamTo(nullptr);
        relay_->Close();
    } else {
        carrier_.Bye();
    }
}

}  // namespace spaceduel
