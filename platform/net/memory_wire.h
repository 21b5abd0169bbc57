#pragma once
// Two machines' wire in memory, on a clock the test moves, for the lockstep
// in one process. It keeps the wire's promises as ENet keeps them over a bad
// line: a game message that is lost is sent again after a round trip and
// holds back those behind it, so they arrive late but whole and in order;
// an unsequenced one (keys, pings) that is lost is gone, may come twice,
// and may overtake another. The guest's call is answered at once and its hello is its first
// message; the host takes the caller as its partner when the hello arrives.
// Each end reads what comes as the ENet link does: bytes decoded and checked,
// a bad message dropped with a notice, a caller whose first word is no
// hello of this game refused, and a refusal (the host's first word only)
// ending the call. Tests and the
// fuzzers link it; the game never does.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "platform/net/net_link.h"

namespace spaceduel {

struct WireFaults {
    int delayMs = 0;           // one way
    int jitterMs = 0;          // each packet up to this much later still, at random
    int lossPercent = 0;       // of every packet
    int duplicatePercent = 0;  // of unsequenced messages
    uint32_t seed = 1;
};

class MemoryWire;

// One machine's end of the wire.
class MemoryEnd : public NetLink {
public:
    MemoryEnd(MemoryWire& wire, int side) : wire_(wire), side_(side) {}

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    // Any bytes as one game message: what a stranger's machine may send.
    void SendBytes(std::vector<uint8_t> bytes);
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override { return partner_; }
    bool PartnerGone() const override { return gone_; }
    const std::string& GoneReason() const override { return goneReason_; }
    int64_t NowNs() const override;
    int64_t LastHeardNs() const override { return lastHeard_; }
    void ForgetPartner() override;
    void Close() override;

private:
    friend class MemoryWire;
    void Arrive(const std::optional<std::vector<uint8_t>>& bytes);
    void Refuse(RefuseReason reason, const std::string& notice);

    MemoryWire& wire_;
    int side_;  // 0: the host's end, 1: the guest's
    bool partner_ = false;
    bool gone_ = false;
    bool heard_ = false;    // the guest's end: a refusal is only ever the host's first word
    bool refused_ = false;  // the host's end: the caller was sent away, and is not heard until it calls again
    std::string goneReason_;
    int64_t lastHeard_ = 0;
    std::deque<NetMessage> inbox_;
    std::vector<std::string> notices_;
};

class MemoryWire {
public:
    explicit MemoryWire(WireFaults faults = {});
    MemoryWire(const MemoryWire&) = delete;
    MemoryWire& operator=(const MemoryWire&) = delete;

    MemoryEnd& Host() { return ends_[0]; }
    MemoryEnd& Guest() { return ends_[1]; }

    int64_t NowNs() const { return nowNs_; }
    void AdvanceMs(int64_t ms) { nowNs_ += ms * 1000000; }
    // The guest calls (again): its end has a partner, and its hello is on
    // the way. A new wire calls at once.
    void Call();
    // A call whose first word is these bytes (a stranger's, or another
    // version's hello).
    void CallSaying(std::vector<uint8_t> firstWord);
    // The cable is pulled: what is on the way and everything after is lost
    // (what has arrived is the machine's, however seldom it looks).
    void Cut();
    // The line changes from now on (a longer route, a worse link).
    void Change(const WireFaults& faults) { faults_ = faults; }

private:
    friend class MemoryEnd;
    // A packet on its way to end `to`; no bytes: the sender hung up.
    struct Packet {
        int64_t arrivesNs;
        int to;
        std::optional<std::vector<uint8_t>> bytes;
    };
    // An unsequenced message may be lost, doubled or overtaken; anything
    // else comes whole and in order.
    void Put(int from, std::optional<std::vector<uint8_t>> bytes, bool loose);
    // Hands end `to` what has arrived by now.
    void Deliver(int to);
    // When the next packet for `to` arrives; INT64_MAX when none is on the way.
    int64_t NextArrival(int to) const;
    bool Chance(int percent) { return percent > 0 && random_.Next(100) < percent; }

    WireFaults faults_;
    RandomGenerator random_;
    int64_t nowNs_ = 0;
    bool cut_ = false;
    std::vector<Packet> onTheWay_;
    std::array<int64_t, 2> lastInOrder_{};  // the arrival of the last game message to each end
    std::array<MemoryEnd, 2> ends_;
};

}  // namespace spaceduel
