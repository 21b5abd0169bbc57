#include "platform/net/hole_punch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "platform/net/room_client.h"
#include "server/loopback_server.h"

namespace spaceduel {
namespace {

PublicAddress At(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    PublicAddress p;
    p.ip[10] = p.ip[11] = 0xff;
    p.ip[12] = a, p.ip[13] = b, p.ip[14] = c, p.ip[15] = d;
    p.port = port;
    return p;
}

// Three machines (the host, the guest, a stranger), each in a home of its
// own behind a router that masquerades, unless told otherwise, as Linux
// does: a datagram out opens the router's mapping towards that address; one
// in is let in only where such a mapping is open; one in before it leaves an
// entry behind that makes the later mapping move to another port, so
// nothing goes out towards that address any more. A low-TTL datagram opens
// its own router and dies at the next hop. A symmetric router gives every
// address a port of its own, which nobody was told. The relay is the
// server's, slower than the way between the homes.
class Homes {
public:
    static constexpr int kHost = 0, kGuest = 1, kStranger = 2;
    static constexpr int64_t kTickMs = 5;

    struct Options {
        bool routers = true;   // false: nothing between the machines
        bool sameLan = false;  // host and guest behind one router, which sends nothing back in
        bool guestSymmetric = false;
        bool alikeLans = false;  // both homes numbered alike: the guest's own address is the host's
        std::function<bool(int from, int hops)> lose = [](int, int) { return false; };
        bool loseTells = false;
        int64_t directMs = 1, relayMs = 20;  // one way
        int64_t hostLateMs = 0;  // the server's word to the host was lost: it starts later
    };

    explicit Homes(Options o) : o_(std::move(o)) {
        for (int i = 0; i < 3; ++i) {
            sides_[i].homes = this;
            sides_[i].me = i;
            publicOf_[i] = At(198, 51, 100, static_cast<uint8_t>(2 + i), 40000);
            localOf_[i] = At(10, 0, static_cast<uint8_t>(1 + i), 2, 40000);
        }
        if (o_.sameLan) {
            publicOf_[kGuest] = At(198, 51, 100, 2, 40001);
            localOf_[kGuest] = At(10, 0, 1, 3, 40000);
        }
        if (o_.alikeLans) localOf_[kGuest] = localOf_[kHost];
        for (int i = 0; i < 2; ++i) sides_[i].locals = {localOf_[i]};
        guest_ = std::make_unique<HolePunch>(sides_[kGuest], 1, publicOf_[kHost], now_);
        hostStarts_ = now_ + o_.hostLateMs;
        StartTheHost();
    }

    HolePunch& Punch(int side) { return side == kHost ? *host_ : *guest_; }
    PublicAddress PublicOf(int side) const { return publicOf_[side]; }
    PublicAddress LocalOf(int side) const { return localOf_[side]; }
    int64_t Now() const { return now_; }
    // Everything a machine sent straight to another's address.
    struct Sent {
        int from;
        PublicAddress to;
        std::vector<uint8_t> bytes;
        int hops;
    };
    const std::vector<Sent>& SentLog() const { return log_; }
    std::vector<std::vector<uint8_t>>& LinkBytesRelayedTo(int side) { return linkRelayed_[side]; }

    // A datagram as the stranger (or anyone) sends it, arriving at once.
    void Inject(int to, const PublicAddress& from, std::vector<uint8_t> bytes) {
        sides_[to].inbox.push_back({from, std::move(bytes)});
    }
    void SendAs(int from, const PublicAddress& to, std::span<const uint8_t> bytes, int hops = 0) {
        Send(from, to, bytes, hops);
    }

    // Runs until both have a verdict, or `ms` have passed.
    void Run(int64_t ms) {
        const int64_t end = now_ + ms;
        while (now_ < end) {
            now_ += kTickMs;
            std::vector<Flight> landing = std::exchange(flights_, {});
            for (Flight& f : landing) {
                if (f.at > now_) {
                    flights_.push_back(std::move(f));
                } else if (f.relayed) {
                    // Before its punch, a side takes them for the link's.
                    const bool punchs = (f.to == kHost ? host_ : guest_) && Punch(f.to).TakeRelayed(f.bytes, now_);
                    if (!punchs) linkRelayed_[f.to].push_back(f.bytes);
                } else {
                    sides_[f.to].inbox.push_back({f.from, std::move(f.bytes)});
                }
            }
            StartTheHost();
            if (host_) host_->Step(now_);
            guest_->Step(now_);
        }
    }
    // Runs until both came to a verdict; the time it took.
    int64_t RunToVerdicts(int64_t atMostMs = 3000) {
        const int64_t start = now_;
        while (now_ - start < atMostMs &&
               (!host_ || host_->Verdict() == PunchVerdict::Trying || guest_->Verdict() == PunchVerdict::Trying))
            Run(kTickMs);
        return now_ - start;
    }

private:
    struct Side final : PunchWire {
        Homes* homes = nullptr;
        int me = 0;
        std::vector<DirectDatagram> inbox;
        std::vector<PublicAddress> locals;
        void SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops) override {
            homes->Send(me, to, bytes, hops);
        }
        void Relay(std::span<const uint8_t> bytes) override { homes->Relay(me, bytes); }
        std::vector<DirectDatagram> TakeDirect() override { return std::exchange(inbox, {}); }
        std::vector<PublicAddress> LocalAddresses() override { return locals; }
    };
    struct Flight {
        int to;
        PublicAddress from;
        std::vector<uint8_t> bytes;
        int64_t at;
        bool relayed;
    };
    using Mapping = std::pair<int, std::pair<std::array<uint8_t, 16>, uint16_t>>;
    static Mapping Key(int home, const PublicAddress& remote) { return {home, {remote.ip, remote.port}}; }
    int HomeOf(int side) const { return o_.sameLan && side == kGuest ? kHost : side; }

    void StartTheHost() {
        if (!host_ && now_ >= hostStarts_) host_ = std::make_unique<HolePunch>(sides_[kHost], 0, publicOf_[kGuest], now_);
    }

    void Relay(int from, std::span<const uint8_t> bytes) {
        const bool tell = bytes.size() > 4 && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'H' && bytes[3] == 'P';
        if (from == kStranger || (tell && o_.loseTells)) return;
        flights_.push_back({1 - from, {}, {bytes.begin(), bytes.end()}, now_ + o_.relayMs, true});
    }

    void Send(int from, const PublicAddress& to, std::span<const uint8_t> bytes, int hops) {
        log_.push_back({from, to, {bytes.begin(), bytes.end()}, hops});
        if (o_.lose(from, hops)) return;
        const auto land = [&](int side, const PublicAddress& seenFrom) {
            flights_.push_back({side, seenFrom, {bytes.begin(), bytes.end()}, now_ + o_.directMs, false});
        };
        // Within the sender's own home: its LAN.
        for (int side = 0; side < 3; ++side) {
            if (HomeOf(side) == HomeOf(from) && to == localOf_[side]) return land(side, localOf_[from]);
        }
        for (int side = 0; side < 3; ++side) {
            if (!(to == publicOf_[side])) continue;
            if (HomeOf(side) == HomeOf(from)) return;  // no way back in from inside
            if (!o_.routers) return land(side, publicOf_[from]);
            const int out = HomeOf(from), in = HomeOf(side);
            if (poisoned_.count(Key(out, to)) || (o_.guestSymmetric && from == kGuest)) return;
            opened_.insert(Key(out, to));
            if (hops > 0 && hops <= 2) return;  // dead at the hop between the routers
            if (o_.guestSymmetric && side == kGuest) return;  // its mapping for the host is on another port
            if (!opened_.count(Key(in, publicOf_[from]))) {
                poisoned_.insert(Key(in, publicOf_[from]));
                return;
            }
            return land(side, publicOf_[from]);
        }
    }

    Options o_;
    int64_t now_ = 1000, hostStarts_ = 0;
    Side sides_[3];
    PublicAddress publicOf_[3], localOf_[3];
    std::unique_ptr<HolePunch> host_, guest_;
    std::vector<Flight> flights_;
    std::vector<Sent> log_;
    std::set<Mapping> opened_, poisoned_;
    std::vector<std::vector<uint8_t>> linkRelayed_[3];
};

struct PunchCase {
    const char* name;
    Homes::Options options;
    PunchVerdict verdict;
};

class HolePunchCases : public ::testing::TestWithParam<PunchCase> {};

TEST_P(HolePunchCases, BothSidesComeToTheSameVerdictWithinTwoSeconds) {
    Homes homes(GetParam().options);
    const int64_t took = homes.RunToVerdicts();
    const PunchVerdict want = GetParam().verdict;
    EXPECT_EQ(homes.Punch(Homes::kHost).Verdict(), want);
    EXPECT_EQ(homes.Punch(Homes::kGuest).Verdict(), want);
    EXPECT_LE(took, kPunchVerdictMs);
    if (want == PunchVerdict::Relayed) {
        // No sooner than the two seconds: a slow line is given its time.
        EXPECT_GE(took, kPunchVerdictMs - Homes::kTickMs);
        EXPECT_FALSE(homes.Punch(Homes::kHost).Path().has_value());
        return;
    }
    // Each reaches the other where the other is, and the link's bytes pass
    // straight both ways.
    const bool lan = GetParam().options.sameLan;
    EXPECT_EQ(*homes.Punch(Homes::kHost).Path(),
              lan ? homes.LocalOf(Homes::kGuest) : homes.PublicOf(Homes::kGuest));
    EXPECT_EQ(*homes.Punch(Homes::kGuest).Path(), lan ? homes.LocalOf(Homes::kHost) : homes.PublicOf(Homes::kHost));
    const std::vector<uint8_t> hello = {1, 2, 3}, back = {4, 5};
    const size_t relayedBefore = homes.LinkBytesRelayedTo(Homes::kHost).size();
    homes.Punch(Homes::kHost).Send(hello);
    homes.Punch(Homes::kGuest).Send(back);
    homes.Run(GetParam().options.directMs + 10);
    EXPECT_EQ(homes.Punch(Homes::kGuest).TakeDirect(), std::vector<std::vector<uint8_t>>{hello});
    EXPECT_EQ(homes.Punch(Homes::kHost).TakeDirect(), std::vector<std::vector<uint8_t>>{back});
    EXPECT_EQ(homes.LinkBytesRelayedTo(Homes::kHost).size(), relayedBefore);
}

Homes::Options With(std::function<void(Homes::Options&)> f) {
    Homes::Options o;
    f(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    HolePunch, HolePunchCases,
    ::testing::Values(
        PunchCase{"TwoRoutersThatMasquerade", {}, PunchVerdict::Direct},
        // The guest starts after its wait instead of the host's word.
        PunchCase{"TheHostsWordLost", With([](Homes::Options& o) { o.loseTells = true; }), PunchVerdict::Direct},
        PunchCase{"FarApart",
                  With([](Homes::Options& o) {
                      o.directMs = 80;
                      o.relayMs = 100;
                  }),
                  PunchVerdict::Direct},
        PunchCase{"FarApartAndTheHostsWordLost",
                  With([](Homes::Options& o) {
                      o.directMs = 80;
                      o.relayMs = 100;
                      o.loseTells = true;
                  }),
                  PunchVerdict::Direct},
        // The guest waits for the host's word rather than the time.
        PunchCase{"TheHostIntroducedLate", With([](Homes::Options& o) { o.hostLateMs = 700; }),
                  PunchVerdict::Direct},
        PunchCase{"OneLanTheRouterSendsNothingBackIn", With([](Homes::Options& o) { o.sameLan = true; }),
                  PunchVerdict::Direct},
        PunchCase{"NoRoutersAndTheOpenerLost",
                  With([](Homes::Options& o) {
                      o.routers = false;
                      o.lose = [](int from, int hops) { return from == Homes::kHost && hops > 0; };
                  }),
                  PunchVerdict::Direct},
        // The guest's probes reach the host's router before any mapping
        // there: nothing direct works, and the relay carries the duel.
        PunchCase{"TwoRoutersAndTheOpenerLost",
                  With([](Homes::Options& o) {
                      o.lose = [](int from, int hops) { return from == Homes::kHost && hops > 0; };
                  }),
                  PunchVerdict::Relayed},
        PunchCase{"ASymmetricRouter", With([](Homes::Options& o) { o.guestSymmetric = true; }), PunchVerdict::Relayed},
        // The guest tells an address that is the host's own: the host's
        // probes come back to itself, which is not the guest.
        PunchCase{"HomesNumberedAlike",
                  With([](Homes::Options& o) {
                      o.alikeLans = true;
                      o.guestSymmetric = true;
                  }),
                  PunchVerdict::Relayed},
        PunchCase{"EverythingLost",
                  With([](Homes::Options& o) { o.lose = [](int, int) { return true; }; }), PunchVerdict::Relayed}),
    [](const ::testing::TestParamInfo<PunchCase>& info) { return std::string(info.param.name); });

TEST(HolePunch, TheHostOpensItsOwnRouterBeforeAnythingElseGoesTowardsTheGuest) {
    Homes homes({});
    homes.RunToVerdicts();
    const auto& log = homes.SentLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().from, Homes::kHost);
    EXPECT_EQ(log.front().to, homes.PublicOf(Homes::kGuest));
    EXPECT_EQ(log.front().hops, kFirstOpenerHops);
    // Then the guest is the first to send with a normal TTL between the homes.
    for (const auto& s : log) {
        if (s.hops != 0 || !(s.to == homes.PublicOf(Homes::kGuest) || s.to == homes.PublicOf(Homes::kHost))) continue;
        EXPECT_EQ(s.from, Homes::kGuest);
        break;
    }
}

TEST(HolePunch, OpenersClimbOneHopARoundUpToTheBound) {
    Homes homes(With([](Homes::Options& o) { o.lose = [](int, int) { return true; }; }));
    homes.RunToVerdicts();
    std::vector<int> hops;
    for (const auto& s : homes.SentLog())
        if (s.hops > 0) hops.push_back(s.hops);
    std::vector<int> want;
    for (int h = kFirstOpenerHops; h <= kMaxOpenerHops; ++h) want.push_back(h);
    EXPECT_EQ(hops, want);
}

// A stranger answers and probes from its own address, and forged answers
// come from the guest's address, while nothing of the guest's gets through:
// none of it is taken, none of it is answered.
TEST(HolePunch, AStrangersDatagramsAreNotTakenAsTheOthers) {
    Homes homes(With([](Homes::Options& o) { o.lose = [](int from, int) { return from == Homes::kGuest; }; }));
    homes.Run(300);
    const PublicAddress stranger = homes.PublicOf(Homes::kStranger);
    const PublicAddress guest = homes.PublicOf(Homes::kGuest);
    // What the host sent towards the guest, as the stranger could copy it.
    std::vector<uint8_t> copied;
    for (const auto& s : homes.SentLog())
        if (s.from == Homes::kHost) copied = s.bytes;
    ASSERT_EQ(copied.size(), 22u);
    std::vector<uint8_t> answer = copied;
    answer[4] = 3;  // an answer
    std::copy_n(copied.begin() + 5, 8, answer.begin() + 13);  // echoing the host's own nonce
    answer[5] ^= 0x55;  // as another sender
    // From the guest's public address: one with a nonce not the host's, one
    // answering a probe that went to the guest's other address.
    std::vector<uint8_t> wrongNonce = answer;
    wrongNonce[13] ^= 1;
    wrongNonce[21] = 0;
    std::vector<uint8_t> wrongTarget = answer;
    wrongTarget[21] = 1;
    std::vector<uint8_t> probe = copied;
    probe[4] = 2;
    probe[5] ^= 0x55;
    for (int i = 0; i < 10; ++i) {
        homes.Inject(Homes::kHost, stranger, answer);
        homes.Inject(Homes::kHost, stranger, probe);
        homes.Inject(Homes::kHost, stranger, {7, 7, 7});
        homes.Inject(Homes::kHost, guest, wrongNonce);
        homes.Inject(Homes::kHost, guest, wrongTarget);
        homes.Run(50);
        EXPECT_EQ(homes.Punch(Homes::kHost).Verdict(), PunchVerdict::Trying);
    }
    homes.RunToVerdicts();
    EXPECT_EQ(homes.Punch(Homes::kHost).Verdict(), PunchVerdict::Relayed);
    EXPECT_EQ(homes.Punch(Homes::kHost).Strangers(), 30u);
    EXPECT_TRUE(homes.Punch(Homes::kHost).TakeDirect().empty()) << "a stranger's bytes never reach the link";
    for (const auto& s : homes.SentLog()) EXPECT_FALSE(s.from == Homes::kHost && s.to == stranger);
}

TEST(HolePunch, AfterTheRelayVerdictTheLinksBytesGoThroughTheRelay) {
    Homes homes(With([](Homes::Options& o) { o.guestSymmetric = true; }));
    homes.RunToVerdicts();
    ASSERT_EQ(homes.Punch(Homes::kGuest).Verdict(), PunchVerdict::Relayed);
    const size_t sent = homes.SentLog().size();
    const std::vector<uint8_t> bytes = {9, 8, 7};
    homes.Punch(Homes::kGuest).Send(bytes);
    homes.Run(100);
    EXPECT_EQ(homes.LinkBytesRelayedTo(Homes::kHost), std::vector<std::vector<uint8_t>>{bytes});
    EXPECT_EQ(homes.SentLog().size(), sent) << "nothing more is tried directly";
}

TEST(HolePunch, APageIsReachedThroughTheRelayAtOnce) {
    Homes homes({});
    struct Silent final : PunchWire {
        int sent = 0;
        void SendDirect(const PublicAddress&, std::span<const uint8_t>, int) override { ++sent; }
        void Relay(std::span<const uint8_t>) override { ++sent; }
        std::vector<DirectDatagram> TakeDirect() override { return {}; }
        std::vector<PublicAddress> LocalAddresses() override { return {}; }
    } wire;
    PublicAddress page = homes.PublicOf(Homes::kGuest);
    page.transport = Transport::WebSocket;
    HolePunch punch(wire, 0, page, 0);
    EXPECT_EQ(punch.Step(1), PunchVerdict::Relayed);
    EXPECT_EQ(wire.sent, 0);
    EXPECT_STREQ(PunchVerdictText(punch.Verdict()), "relayed");
}

TEST(HolePunch, ARelayedMessageIsThePunchsOnlyWithItsMark) {
    Homes homes({});
    HolePunch& host = homes.Punch(Homes::kHost);
    EXPECT_FALSE(host.TakeRelayed(std::vector<uint8_t>{1, 2, 3, 4, 5}, homes.Now()));
    EXPECT_FALSE(host.TakeRelayed(std::vector<uint8_t>{}, homes.Now()));
    // Marked but not a whole message: the punch's, and dropped.
    EXPECT_TRUE(host.TakeRelayed(std::vector<uint8_t>{'S', 'D', 'H', 'P', 4, 1, 9}, homes.Now()));
    EXPECT_TRUE(host.TakeRelayed(std::vector<uint8_t>{'S', 'D', 'H', 'P'}, homes.Now()));
}

// The TTL each datagram arrived with, at a socket of the test's own.
int ArrivedTtl(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) return -1;
    char data[64], control[64];
    iovec io{data, sizeof data};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (::recvmsg(fd, &m, 0) < 0) return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) return *reinterpret_cast<int*>(CMSG_DATA(c));
    return -1;
}

TEST(HolePunch, TheOpenersTtlIsThatOneDatagramsAlone) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof at;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &n), 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);

    std::string error;
    std::unique_ptr<RoomClient> client = RoomClient::Open("127.0.0.1", 9, error);
    ASSERT_TRUE(client) << error;
    const PublicAddress to = At(127, 0, 0, 1, ntohs(at.sin_port));
    const uint8_t bytes[] = {1};
    client->SendDirect(to, bytes);
    const int normal = ArrivedTtl(fd);
    EXPECT_GT(normal, kMaxOpenerHops);
    client->SendDirect(to, bytes, kFirstOpenerHops);
    EXPECT_EQ(ArrivedTtl(fd), kFirstOpenerHops);
    client->SendDirect(to, bytes);
    EXPECT_EQ(ArrivedTtl(fd), normal);
    ::close(fd);
}

// Two room clients over the loopback through the real server: the opener's
// TTL is a real socket's, and the other's addresses come through the relay.
TEST(HolePunch, TwoRoomClientsOnTheLoopbackGoDirect) {
    LoopbackServer server;
    std::string error;
    std::unique_ptr<RoomClient> host = RoomClient::Open("127.0.0.1", server.UdpPort(), error);
    std::unique_ptr<RoomClient> guest = RoomClient::Open("127.0.0.1", server.UdpPort(), error);
    ASSERT_TRUE(host && guest) << error;
    ASSERT_TRUE(host->MakeRoom(2000));
    host->Stay();
    ASSERT_TRUE(guest->Join(*host->Code(), 2000));
    guest->Stay();
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t end = now() + 3000;
    std::unique_ptr<HolePunch> punches[2];
    RoomClient* clients[2] = {host.get(), guest.get()};
    std::vector<std::vector<uint8_t>> linkAtGuest;
    while (now() < end && !(punches[0] && punches[1] && punches[0]->Verdict() != PunchVerdict::Trying &&
                            punches[1]->Verdict() != PunchVerdict::Trying && !linkAtGuest.empty())) {
        for (int seat = 0; seat < 2; ++seat) {
            for (const RoomMessage& m : clients[seat]->Service(2)) {
                if (const auto* r = std::get_if<RelayedReply>(&m); r && punches[seat])
                    punches[seat]->TakeRelayed(r->payload, now());
            }
            if (!punches[seat] && clients[seat]->Other())
                punches[seat] = std::make_unique<HolePunch>(*clients[seat], seat, now());
            if (punches[seat]) punches[seat]->Step(now());
        }
        if (punches[0] && punches[0]->Verdict() == PunchVerdict::Direct) {
            const uint8_t bytes[] = {42};
            punches[0]->Send(bytes);
        }
        if (punches[1])
            for (auto& b : punches[1]->TakeDirect()) linkAtGuest.push_back(b);
    }
    ASSERT_TRUE(punches[0] && punches[1]);
    EXPECT_EQ(punches[0]->Verdict(), PunchVerdict::Direct);
    EXPECT_EQ(punches[1]->Verdict(), PunchVerdict::Direct);
    EXPECT_EQ(punches[0]->Path()->port, guest->LocalPort());
    ASSERT_FALSE(linkAtGuest.empty());
    EXPECT_EQ(linkAtGuest.front(), std::vector<uint8_t>{42});
    EXPECT_EQ(punches[1]->Strangers(), 0u);
}

}  // namespace
}  // namespace spaceduel
