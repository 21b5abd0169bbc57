#pragma once
// The wire between the two machines of a network duel, as the lockstep sees
// it: one reliable, ordered way to the other machine, the partner, for the
// game's messages, and heartbeats that may be lost or come out of order.
// The wire greets: on the host the partner's first message is its hello,
// and only a caller of the same game and version becomes the partner. It
// keeps the time too, so that when the partner was last heard from and
// what the lockstep waits for are told by one clock. ENet is the real one
// (EnetLink); a test may put one in memory in its place; either is locked
// with the duel's code by a SecureLink in front of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net_message.h"

namespace spaceduel {

class NetLink {
public:
    virtual ~NetLink() = default;

    // Sends what is queued and takes what arrived, waiting at most `waitMs`
    // for the first event.
    virtual void Service(int waitMs) = 0;

    // The partner's next message, in the order sent.
    virtual std::optional<NetMessage> Next() = 0;
    // To the partner, reliably and in order (a heartbeat: at once, and may
    // be lost); nothing before there is a partner.
    virtual void Send(const NetMessage& message) = 0;
    // What was sent goes out now, without waiting for the next Service;
    // nothing is taken in. A link that sends at once has nothing to do.
    virtual void Flush() {}
    // What the player should be told (refusals, bad messages), oldest first.
    virtual std::vector<std::string> TakeNotices() = 0;

    virtual bool HasPartner() const = 0;
    // The partner hung up, or the host refused this guest (GoneReason()).
    virtual bool PartnerGone() const = 0;
    virtual const std::string& GoneReason() const = 0;
    // The link's clock, in nanoseconds, that never goes back.
    virtual int64_t NowNs() const = 0;
    // When the partner was last heard from, by NowNs().
    virtual int64_t LastHeardNs() const = 0;

    // The host goes back to waiting for a partner (one left before the game).
    virtual void ForgetPartner() = 0;

    // Says goodbye: the queue is sent, the partner told, the wire closed.
    virtual void Close() = 0;
};

}  // namespace spaceduel
