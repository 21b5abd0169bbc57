/*
 * Simulates a two-ended link in memory, with delay, jitter, loss and duplication drawn from a
 * seeded generator. An end's Send queues a packet with its arrival time; Service moves the clock,
 * then passes what is due to that end's inbox, which Next empties. Both ends share the one clock,
 * so a wait on one end also brings packets for the other closer.
 */
#include "memory_wire.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <variant>

namespace spaceduel {

constexpr int64_t kNsPerMs = 1000000;

MemoryWire::MemoryWire(WireFaults faults) : faults_(faults), ends_{{MemoryEnd{*this, 0}, MemoryEnd{*this, 1}}} {
    // Seeded before Call, whose hello already goes through the loss and jitter draws in Put.
    random_.seed = faults.seed;
    Call();
}

void MemoryWire::Call() {
    MemoryEnd& guest = ends_[1];
    guest.partner_ = true;
    guest.gone_ = false;
    guest.lastHeard_ = nowNs_;
    guest.inbox_.clear();
    Put(1, HelloMessage{kNetMagic, kNetProtocol, 0});
}

void MemoryWire::Cut() {
    cut_ = true;
    onTheWay_.clear();
}

void MemoryWire::Put(int from, std::optional<NetMessage> message) {
    if (cut_) return;
    const int to = 1 - from;
    const bool beat = message && std::holds_alternative<HeartbeatMessage>(*message);
    const auto arrival = [this] {
        return nowNs_ + (faults_.delayMs + (faults_.jitterMs > 0 ? random_.Next(faults_.jitterMs + 1) : 0)) * kNsPerMs;
    };
    int64_t at = arrival();
    if (beat) {
        if (Chance(faults_.lossPercent)) return;
        // The copy draws an arrival of its own, so with jitter it can overtake the original.
        if (Chance(faults_.duplicatePercent)) onTheWay_.push_back({arrival(), to, message});
    } else {
        // Sent again after a round trip as often as it is lost, and never
        // before the game message sent ahead of it.
        while (Chance(faults_.lossPercent)) at += 2 * faults_.delayMs * kNsPerMs + kNsPerMs;
        // With a delay of 30 ms and no jitter, a message lost once arrives at 30 + 61 = 91 ms, and
        // one sent right after it is held back to 91 too. Equal times are enough, since Deliver
        // sorts stably.
        at = std::max(at, lastInOrder_[to]);
        lastInOrder_[to] = at;
    }
    onTheWay_.push_back({at, to, std::move(message)});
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
    std::vector<Packet> arrived;
    std::erase_if(onTheWay_, [&](Packet& p) {
        if (p.to != to || p.arrivesNs > nowNs_) return false;
        arrived.push_back(std::move(p));
        return true;
    });
    for (const Packet& p : arrived) ends_[static_cast<size_t>(to)].Arrive(p.message);
}

void MemoryEnd::Arrive(const std::optional<NetMessage>& message) {
    if (!message) {
        if (partner_) {
            partner_ = false;
            gone_ = true;
            goneReason_ = "the other machine has left";
        }
        return;
    }
    // The host's partner is the caller whose hello has come.
    if (!partner_) {
        // Only side 0 gains a partner here, and once a partner has left it takes no other until
        // gone_ is lowered.
        if (side_ != 0 || gone_ || !std::holds_alternative<HelloMessage>(*message)) return;
        partner_ = true;
    }
    lastHeard_ = wire_.nowNs_;
    inbox_.push_back(*message);
}

void MemoryEnd::Service(int waitMs) {
    if (waitMs > 0) {
        const int64_t until = wire_.nowNs_ + waitMs * kNsPerMs;
        // Stops at the first packet: a wait of 10 ms with one due in 4 moves the clock 4 ms. With
        // none on the way the whole wait passes, and max keeps an overdue packet from turning the
        // clock back.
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
    if (partner_) wire_.Put(side_, message);
}

int64_t MemoryEnd::NowNs() const { return wire_.nowNs_; }

void MemoryEnd::ForgetPartner() {
    partner_ = false;
    gone_ = false;
    goneReason_.clear();
    inbox_.clear();
}

void MemoryEnd::Close() {
    // The empty message means leaving. It goes in the ordered lane, so it lands after the game
    // messages sent before it.
    if (partner_) wire_.Put(side_, std::nullopt);
    partner_ = false;
}

}  // namespace spaceduel
