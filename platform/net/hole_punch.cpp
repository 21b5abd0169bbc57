#include "platform/net/hole_punch.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace spaceduel {

namespace {

// The punch's own datagrams and relayed messages begin with this; the
// link's bytes are judged by the link.
constexpr uint8_t kMagic[4] = {'S', 'D', 'H', 'P'};

enum class Kind : uint8_t {
    Opener = 1,  // the host's, with a low TTL: it opens the host's router
    Probe = 2,   // "do you hear me?" to one of the other's addresses
    Answer = 3,  // "I heard your probe", back to where it came from
    Tell = 4,    // through the relay: how far the host's openers are, and our own addresses
};

using Nonce = std::array<uint8_t, 8>;

// A direct datagram: magic, kind, the sender's nonce, the nonce it answers
// (zeros in an opener or a probe), and which of the receiver's addresses
// the probe went to (echoed in the answer).
constexpr size_t kDirectBytes = 4 + 1 + 8 + 8 + 1;
struct DirectMessage {
    Kind kind = Kind::Probe;
    Nonce nonce{};
    Nonce echo{};
    uint8_t target = 0;
};

// Relayed: magic, kind, how many openers the host sent (0 from the guest),
// whether the guest sends (0 from the host), how many addresses, and each:
// 16 bytes of address, a little-endian port.
constexpr size_t kTellHeadBytes = 4 + 1 + 1 + 1 + 1;
constexpr size_t kAddressBytes = 16 + 2;
struct TellMessage {
    uint8_t openers = 0;
    bool sending = false;
    std::vector<PublicAddress> addresses;
};

// The next opener, one hop further, goes this long after the last while
// nothing came from the guest, once the guest said it sends: only then is
// the guest's router open towards the host, so that an opener that gets
// that far is let in rather than spoiling the mapping.
constexpr int64_t kOpenerRoundMs = 600;
// The guest sends no sooner than the host's word that its router is open
// (told again every kTellEveryMs), or this long after the introduction,
// should every word be lost. Not sooner: the host may have heard of the
// introduction later (the server's word to it lost, and sent again), and a
// probe reaching its router before its opener spoils that router's mapping.
constexpr int64_t kGuestWaitMs = 1000;
constexpr int64_t kProbeEveryMs = 100;
constexpr int64_t kTellEveryMs = 500;

bool HasMagic(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::vector<uint8_t> EncodeDirect(const DirectMessage& m) {
    std::vector<uint8_t> b(kMagic, kMagic + sizeof kMagic);
    b.push_back(static_cast<uint8_t>(m.kind));
    b.insert(b.end(), m.nonce.begin(), m.nonce.end());
    b.insert(b.end(), m.echo.begin(), m.echo.end());
    b.push_back(m.target);
    return b;
}

std::optional<DirectMessage> DecodeDirect(std::span<const uint8_t> b) {
    if (b.size() != kDirectBytes || !HasMagic(b)) return std::nullopt;
    DirectMessage m;
    const uint8_t kind = b[4];
    if (kind < static_cast<uint8_t>(Kind::Opener) || kind > static_cast<uint8_t>(Kind::Answer)) return std::nullopt;
    m.kind = static_cast<Kind>(kind);
    std::copy_n(b.begin() + 5, 8, m.nonce.begin());
    std::copy_n(b.begin() + 13, 8, m.echo.begin());
    m.target = b[21];
    return m;
}

std::vector<uint8_t> EncodeTell(const TellMessage& m) {
    std::vector<uint8_t> b(kMagic, kMagic + sizeof kMagic);
    b.push_back(static_cast<uint8_t>(Kind::Tell));
    b.push_back(m.openers);
    b.push_back(m.sending ? 1 : 0);
    b.push_back(static_cast<uint8_t>(m.addresses.size()));
    for (const PublicAddress& a : m.addresses) {
        b.insert(b.end(), a.ip.begin(), a.ip.end());
        b.push_back(static_cast<uint8_t>(a.port & 0xff));
        b.push_back(static_cast<uint8_t>(a.port >> 8));
    }
    return b;
}

std::optional<TellMessage> DecodeTell(std::span<const uint8_t> b) {
    if (b.size() < kTellHeadBytes || !HasMagic(b) || b[4] != static_cast<uint8_t>(Kind::Tell)) return std::nullopt;
    const size_t count = b[7];
    if (count > kMaxLocalCandidates || b.size() != kTellHeadBytes + count * kAddressBytes) return std::nullopt;
    TellMessage m;
    m.openers = b[5];
    if (b[6] > 1) return std::nullopt;
    m.sending = b[6] == 1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* at = b.data() + kTellHeadBytes + i * kAddressBytes;
        PublicAddress a;
        std::copy_n(at, 16, a.ip.begin());
        a.port = static_cast<uint16_t>(at[16] | (at[17] << 8));
        m.addresses.push_back(a);
    }
    return m;
}

bool Unspecified(const PublicAddress& a) {
    static const PublicAddress none{};
    static const std::array<uint8_t, 16> mappedNone = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    return a.port == 0 || a.ip == none.ip || a.ip == mappedNone;
}

Nonce FreshNonce() {
    Nonce n{};
    // Never all zeros: that stands for "nothing heard" in a probe.
    while (n == Nonce{}) {
        if (::getrandom(n.data(), n.size(), 0) != static_cast<ssize_t>(n.size())) n = Nonce{};
    }
    return n;
}

// The punch over a room client's socket.
class RoomWire final : public PunchWire {
public:
    explicit RoomWire(RoomClient& client) : client_(client) {}
    void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops) override {
        if (hops > 0)
            client_.SendDirect(to, bytes, hops);
        else
            client_.SendDirect(to, bytes);
    }
    void Relay(std::span<const uint8_t> bytes) override { client_.Relay(bytes); }
    std::vector<DirectDatagram> TakeDirect() override { return client_.TakeDirectFrom(); }
    std::vector<PublicAddress> LocalAddresses() override { return client_.LocalAddresses(); }

private:
    RoomClient& client_;
};

}  // namespace

const char* PunchVerdictText(PunchVerdict verdict) {
    switch (verdict) {
        case PunchVerdict::Direct:
            return "direct";
        case PunchVerdict::Relayed:
            return "relayed";
        case PunchVerdict::Trying:
            break;
    }
    return "trying";
}

HolePunch::HolePunch(PunchWire& wire, uint8_t seat, const PublicAddress& other, int64_t nowMs)
    : wire_(wire), seat_(seat) {
    candidates_.push_back(other);
    Begin(nowMs);
}

HolePunch::HolePunch(RoomClient& client, uint8_t seat, int64_t nowMs)
    : own_(std::make_unique<RoomWire>(client)), wire_(*own_), seat_(seat) {
    candidates_.push_back(client.Other().value_or(PublicAddress{}));
    Begin(nowMs);
}

HolePunch::~HolePunch() = default;

void HolePunch::Begin(int64_t nowMs) {
    start_ = nowMs;
    nonce_ = FreshNonce();
    const PublicAddress& other = candidates_[0];
    if (other.transport != Transport::Udp || Unspecified(other)) {
        verdict_ = PunchVerdict::Relayed;
        return;
    }
    nextTell_ = nowMs;
    nextProbe_ = nowMs;
    SendDue(nowMs);
}

std::optional<size_t> HolePunch::CandidateAt(const PublicAddress& from) const {
    for (size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i].ip == from.ip && candidates_[i].port == from.port) return i;
    return std::nullopt;
}

void HolePunch::SendDue(int64_t nowMs) {
    if (verdict_ != PunchVerdict::Trying) return;
    if (nowMs - start_ >= kPunchVerdictMs) {
        verdict_ = PunchVerdict::Relayed;
        return;
    }
    if (seat_ == 0 && !heardOther_) {
        const bool due = openers_ == 0 || (otherSending_ && nowMs - lastOpenerMs_ >= kOpenerRoundMs);
        const int hops = kFirstOpenerHops + openers_;
        if (due && hops <= kMaxOpenerHops) {
            const std::vector<uint8_t> opener = EncodeDirect({Kind::Opener, nonce_, {}, 0});
            wire_.SendDirect(candidates_[0], opener, hops);
            ++openers_;
            lastOpenerMs_ = nowMs;
            // The guest hears of it through the relay, which the opener
            // has already left behind.
            nextTell_ = nowMs;
        }
    }
    if (seat_ == 1 && !sending_ && nowMs - start_ >= kGuestWaitMs) StartSending(nowMs);
    if (nowMs >= nextTell_) {
        TellMessage tell;
        tell.openers = static_cast<uint8_t>(openers_);
        tell.sending = sending_;
        tell.addresses = wire_.LocalAddresses();
        if (tell.addresses.size() > kMaxLocalCandidates) tell.addresses.resize(kMaxLocalCandidates);
        wire_.Relay(EncodeTell(tell));
        nextTell_ = nowMs + kTellEveryMs;
    }
    if (nowMs < nextProbe_) return;
    bool sent = false;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        // The host sends nothing with a normal TTL towards the guest's
        // router before the guest has sent through it; the other's own
        // addresses are not behind that router.
        const bool may = seat_ == 1 ? sending_ : (i > 0 || heardOther_);
        if (!may) continue;
        const std::vector<uint8_t> probe =
            EncodeDirect({Kind::Probe, nonce_, otherNonce_.value_or(Nonce{}), static_cast<uint8_t>(i)});
        wire_.SendDirect(candidates_[i], probe, 0);
        sent = true;
    }
    if (sent) nextProbe_ = nowMs + kProbeEveryMs;
}

void HolePunch::StartSending(int64_t nowMs) {
    sending_ = true;
    nextProbe_ = nowMs;
    // The host may try its next opener only once it knows.
    nextTell_ = nowMs;
}

bool HolePunch::TakeRelayed(std::span<const uint8_t> payload, int64_t nowMs) {
    if (!HasMagic(payload)) return false;
    const std::optional<TellMessage> tell = DecodeTell(payload);
    if (!tell) return true;  // the punch's, but not a message it knows: dropped
    for (const PublicAddress& a : tell->addresses) {
        if (candidates_.size() > kMaxLocalCandidates) break;
        if (Unspecified(a) || CandidateAt(a)) continue;
        candidates_.push_back(a);
        // A new address is probed at once.
        nextProbe_ = nowMs;
    }
    if (seat_ == 1 && tell->openers > 0 && !sending_) StartSending(nowMs);
    if (seat_ == 0 && tell->sending) otherSending_ = true;
    SendDue(nowMs);
    return true;
}

void HolePunch::Take(const DirectDatagram& d, int64_t nowMs) {
    const std::optional<size_t> at = CandidateAt(d.from);
    if (!at) {
        ++strangers_;
        return;
    }
    if (!HasMagic(d.bytes)) {
        linkBytes_.push_back(d.bytes);
        return;
    }
    const std::optional<DirectMessage> m = DecodeDirect(d.bytes);
    // Our own probe, come back from an address of the other's that is ours
    // too (two homes numbered alike), is not the other.
    if (!m || m->nonce == Nonce{} || m->nonce == nonce_) return;
    // Once the relay carries the duel, the other is left to come to the
    // same verdict.
    if (verdict_ == PunchVerdict::Relayed) return;
    if (!heardOther_ && seat_ == 0) nextProbe_ = nowMs;
    heardOther_ = true;
    otherNonce_ = m->nonce;
    if (m->kind == Kind::Answer) {
        if (verdict_ == PunchVerdict::Trying && m->echo == nonce_ && m->target == *at) {
            verdict_ = PunchVerdict::Direct;
            path_ = d.from;
        }
        return;
    }
    // An opener that arrived (no router between) counts as a probe.
    const std::vector<uint8_t> answer = EncodeDirect({Kind::Answer, nonce_, m->nonce, m->target});
    wire_.SendDirect(d.from, answer, 0);
    // The host may now probe the guest's router: the guest has sent through it.
    if (seat_ == 0 && verdict_ == PunchVerdict::Trying) SendDue(nowMs);
}

PunchVerdict HolePunch::Step(int64_t nowMs) {
    for (const DirectDatagram& d : wire_.TakeDirect()) Take(d, nowMs);
    SendDue(nowMs);
    return verdict_;
}

std::vector<std::vector<uint8_t>> HolePunch::TakeDirect() { return std::exchange(linkBytes_, {}); }

void HolePunch::Send(std::span<const uint8_t> bytes) {
    if (verdict_ == PunchVerdict::Direct && path_)
        wire_.SendDirect(*path_, bytes, 0);
    else
        wire_.Relay(bytes);
}

}  // namespace spaceduel
