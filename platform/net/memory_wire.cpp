/*
 * Joins two ends, the host (0) and the guest (1), through one list of packets in memory and one
 * clock they share. A sent message is encoded and given an arrival time that the faults shape;
 * servicing an end moves the clock as far as its wait allows, then hands it what has arrived.
 * There the bytes are decoded, the host settles whether the caller becomes its partner, and
 * accepted messages queue in the inbox. A packet without bytes stands for the sender having left.
 */
#include "platform/net/memory_wire.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <variant>

namespace spaceduel {

constexpr int64_t kNsPerMs = 1000000;

MemoryWire::MemoryWire(WireFaults faults) : faults_(faults), ends_{{MemoryEnd{*this, 0}, MemoryEnd{*this, 1}}} {
    // Seeded before the first call, whose packet already draws on the faults.
    random_.seed = faults.seed;
    Call();
}

void MemoryWire::Call() { CallSaying(EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, 0})); }

// Starts the guest afresh and lets the host judge a caller again after a refusal. The host's
// partner_ and gone_ stay as they are: after a partner has left, it ignores callers until
// ForgetPartner.
void MemoryWire::CallSaying(std::vector<uint8_t> firstWord) {
    MemoryEnd& guest = ends_[1];
    guest.partner_ = true;
    guest.gone_ = false;
    guest.lastHeard_ = nowNs_;
    guest.inbox_.clear();
    guest.heard_ = false;
    ends_[0].refused_ = false;
    guest.goneReason_.clear();
    Put(1, std::move(firstWord), false);
}

void MemoryWire::Cut() {
    cut_ = true;
    // Packets whose time has come but which no end has fetched yet are still delivered.
    std::erase_if(onTheWay_, [this](const Packet& p) { return p.arrivesNs > nowNs_; });
}

void MemoryWire::Put(int from, std::optional<std::vector<uint8_t>> bytes, bool loose) {
    if (cut_) return;
    const int to = 1 - from;
    const auto arrival = [this] {
        return nowNs_ + (faults_.delayMs + (faults_.jitterMs > 0 ? random_.Next(faults_.jitterMs + 1) : 0)) * kNsPerMs;
    };
    int64_t at = arrival();
    if (loose) {
        if (Chance(faults_.lossPercent)) return;
        // The copy draws its own arrival time, so with jitter it may overtake the first.
        if (Chance(faults_.duplicatePercent)) onTheWay_.push_back({arrival(), to, bytes});
    } else {
        // Sent again after a round trip as often as it is lost, and never
        // before the game message sent ahead of it.
        while (Chance(faults_.lossPercent)) at += 2 * faults_.delayMs * kNsPerMs + kNsPerMs;
        at = std::max(at, lastInOrder_[to]);
        lastInOrder_[to] = at;
    }
    onTheWay_.push_back({at, to, std::move(bytes)});
}

int64_t MemoryWire::NextArrival(int to) const {
    int64_t first = INT64_MAX;
    for (const Packet& p : onTheWay_)
        if (p.to == to) first = std::min(first, p.arrivesNs);
    return first;
}

void MemoryWire::Deliver(int to) {
    // In order of arrival; packets arriving together in the order sent.
    std::stable_sort(onTheWay_.begin(), onTheWay_.end(),
                     [](const Packet& a, const Packet& b) { return a.arrivesNs < b.arrivesNs; });
    // Taken off the wire before any is handled: Arrive may refuse a caller, which puts new packets
    // into onTheWay_.
    std::vector<Packet> arrived;
    std::erase_if(onTheWay_, [&](Packet& p) {
        if (p.to != to || p.arrivesNs > nowNs_) return false;
        arrived.push_back(std::move(p));
        return true;
    });
    for (const Packet& p : arrived) ends_[static_cast<size_t>(to)].Arrive(p.bytes);
}

void MemoryEnd::Arrive(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) {
        if (partner_) {
            partner_ = false;
            // A refusal received earlier has set gone_ and its own reason, which stays.
            if (!gone_) goneReason_ = "the other machine has left";
            gone_ = true;
        }
        return;
    }
    const std::optional<NetMessage> message = DecodeMessage(*bytes);
    // The host's partner is the caller whose first word is a hello of this
    // game and version.
    if (!partner_) {
        // Only the host takes callers, and after a refusal it passes over whatever else that
        // caller sent.
        if (side_ != 0 || gone_ || refused_) return;
        const HelloMessage* hello = message ? std::get_if<HelloMessage>(&*message) : nullptr;
        if (hello == nullptr || hello->magic != kNetMagic) {
            Refuse(RefuseReason::Stranger, "refused a caller that does not speak spaceduel");
            return;
        }
        if (hello->protocol != kNetProtocol || hello->build != 0) {
            Refuse(RefuseReason::Version, "refused a caller running another version of spaceduel");
            return;
        }
        partner_ = true;
    }
    if (!message) {
        notices_.push_back("dropped a bad message from the other machine");
        return;
    }
    // Reached by the accepted hello too, so it lands in the inbox like later messages; a bad
    // message does not count as hearing from the partner.
    lastHeard_ = wire_.nowNs_;
    const RefuseMessage* refusal = std::get_if<RefuseMessage>(&*message);
    // A refusal ends the call only as the first thing the guest hears; later it is queued like any
    // message.
    if (refusal != nullptr && side_ == 1 && !heard_) {
        gone_ = true;
        goneReason_ = RefuseText(refusal->reason);
        return;
    }
    heard_ = true;
    inbox_.push_back(*message);
}

void MemoryEnd::Refuse(RefuseReason reason, const std::string& notice) {
    // Put directly, since Send drops everything while there is no partner. Both go in order, so
    // the guest learns the reason before the line ends.
    wire_.Put(side_, EncodeMessage(RefuseMessage{reason}), false);
    wire_.Put(side_, std::nullopt, false);
    refused_ = true;
    notices_.push_back(notice);
}

std::vector<std::string> MemoryEnd::TakeNotices() { return std::exchange(notices_, {}); }

void MemoryEnd::Service(int waitMs) {
    if (waitMs > 0) {
        const int64_t until = wire_.nowNs_ + waitMs * kNsPerMs;
        // The clock jumps to this end's next arrival or the end of the wait, whichever is first.
        // At 100 ms with a wait of 10, a packet due at 104 moves it to 104; one due at 90 leaves
        // it at 100, as time never runs back.
        wire_.nowNs_ = std::max(wire_.nowNs_, std::min(until, wire_.NextArrival(side_)));
    }
    wire_.Deliver(side_);
}

std::optional<NetMessage> MemoryEnd::Next() {
    if (inbox_.empty()) return std::nullopt;
    NetMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    return m;
}

void MemoryEnd::Send(const NetMessage& message) {
    if (partner_) wire_.Put(side_, EncodeMessage(message), MayComeOutOfOrder(message));
}

void MemoryEnd::SendBytes(std::vector<uint8_t> bytes) {
    // Skips the encoding, so bytes that do not decode can be sent as well, always in order.
    if (partner_) wire_.Put(side_, std::move(bytes), false);
}

int64_t MemoryEnd::NowNs() const { return wire_.nowNs_; }

void MemoryEnd::ForgetPartner() {
    partner_ = false;
    gone_ = false;
    goneReason_.clear();
    inbox_.clear();
}

void MemoryEnd::Close() {
    // Sent in order, so the other end gets the in-order messages sent before it first; a second
    // Close sends nothing.
    if (partner_) wire_.Put(side_, std::nullopt, false);
    partner_ = false;
}

}  // namespace spaceduel
