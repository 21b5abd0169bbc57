#pragma once
// Two players behind home routers, once the room server has introduced
// them: finds whether they reach each other directly, or the duel goes
// through the server's relay.
//
// Both sending at once never gets through two routers that masquerade:
// each side's first packet reaches the far router before that router has a
// mapping for it, and the mapping made later clashes and moves. So the host
// opens its own router first with an opener that dies on the way (a low
// TTL: 2 first), tells the guest through the relay, and only then does the
// guest send. While nothing comes through, the host tries again one hop
// further each round, up to kMaxOpenerHops (a home behind two routers), but
// only once the guest said it sends: by then the guest's router lets an
// opener that gets that far in. Each side probes the other's public address
// and the machine addresses the other told through the relay (two players
// on one LAN meet there: a home router seldom sends its own public address
// back in), and answers the other's probes. A side
// knows the other hears it when an answer comes back from the address it
// probed, carrying its own random nonce: a stranger's datagram, or one from
// an address the other never gave, is not taken. No direct path within
// kPunchVerdictMs: the relay.
//
// Nothing here waits: Step() is called from the game's poll loop or a
// waiting loop, with the time. A new introduction (the other seat came back
// from a new address, or this one did) is a new punch.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/room_client.h"
#include "platform/net/room_message.h"

namespace spaceduel {

inline constexpr int64_t kPunchVerdictMs = 2000;
// The opener's TTL goes up by one each round, from 2 (past the home router,
// dead at the next hop) to this.
inline constexpr int kFirstOpenerHops = 2;
inline constexpr int kMaxOpenerHops = 4;
// How many of its machine's addresses a side tells the other.
inline constexpr size_t kMaxLocalCandidates = 4;

// What the punch needs of the room client's socket; the tests give it a
// wire of their own.
class PunchWire {
public:
    virtual ~PunchWire() = default;
    // Straight to an address; `hops` 0 is the socket's own TTL, else the
    // TTL (hop limit) of this one datagram.
    virtual void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops) = 0;
    // To the other seat through the server.
    virtual void Relay(std::span<const uint8_t> bytes) = 0;
    // What arrived from anyone but the server since the last call.
    virtual std::vector<DirectDatagram> TakeDirect() = 0;
    // This socket's port on the machine's own addresses.
    virtual std::vector<PublicAddress> LocalAddresses() = 0;
};

enum class PunchVerdict { Trying, Direct, Relayed };
// "direct" or "relayed", as the overlay says it; "trying" before the verdict.
const char* PunchVerdictText(PunchVerdict verdict);

class HolePunch {
public:
    // Starts at `nowMs` (milliseconds on a steady clock) for `seat` (0 the
    // host, 1 the guest), the other seat being at `other` as the server
    // told it. A page is never reached directly: the verdict is the relay
    // at once.
    HolePunch(PunchWire& wire, uint8_t seat, const PublicAddress& other, int64_t nowMs);
    // Over a room client after its introduction (client.Other() is set).
    HolePunch(RoomClient& client, uint8_t seat, int64_t nowMs);
    ~HolePunch();
    HolePunch(const HolePunch&) = delete;
    HolePunch& operator=(const HolePunch&) = delete;

    // The other seat's bytes through the relay, as RoomClient::Service gave
    // them (a RelayedReply's payload): true when they were the punch's own,
    // and so not the link's.
    bool TakeRelayed(std::span<const uint8_t> payload, int64_t nowMs);
    // Reads what came directly, answers the other's probes, sends what is
    // due, and gives the verdict. Keep calling it after the verdict: the
    // other side may still be waiting for an answer, and the link's direct
    // bytes pass through here.
    PunchVerdict Step(int64_t nowMs);
    PunchVerdict Verdict() const { return verdict_; }
    // The address the other seat is reached at directly, once Direct.
    const std::optional<PublicAddress>& Path() const { return path_; }

    // The other seat's direct bytes that are not the punch's (the link's),
    // from its own addresses only; a stranger's are dropped.
    std::vector<std::vector<uint8_t>> TakeDirect();
    // The link's bytes to the other seat: directly once Direct, else through
    // the relay. The other side may have come to the other verdict (its
    // last answer lost): whatever the verdict, read both ways.
    void Send(std::span<const uint8_t> bytes);

    // Datagrams dropped for coming from an address the other never gave.
    uint64_t Strangers() const { return strangers_; }

private:
    void Begin(int64_t nowMs);
    void SendDue(int64_t nowMs);
    void StartSending(int64_t nowMs);
    void Take(const DirectDatagram& d, int64_t nowMs);
    std::optional<size_t> CandidateAt(const PublicAddress& from) const;

    std::unique_ptr<PunchWire> own_;  // over a room client
    PunchWire& wire_;
    uint8_t seat_;
    int64_t start_ = 0;
    std::vector<PublicAddress> candidates_;  // [0] the public address, then the other's own
    std::array<uint8_t, 8> nonce_{};
    std::optional<std::array<uint8_t, 8>> otherNonce_;
    PunchVerdict verdict_ = PunchVerdict::Trying;
    std::optional<PublicAddress> path_;
    int openers_ = 0;            // the host: openers sent
    int64_t lastOpenerMs_ = 0;
    bool otherSending_ = false;  // the host: the guest said it sends
    bool sending_ = false;       // the guest: the host's router is open, it sends
    bool heardOther_ = false;   // a valid probe or answer came from the other
    int64_t nextProbe_ = 0;
    int64_t nextTell_ = 0;      // telling our own addresses through the relay
    std::vector<std::vector<uint8_t>> linkBytes_;
    uint64_t strangers_ = 0;
};

}  // namespace spaceduel
