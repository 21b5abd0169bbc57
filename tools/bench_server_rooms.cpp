// spaceduel-bench-rooms: many rooms of simulated players against a room
// server on this machine, at the duel's pace: each side sends ~30 small
// messages a second to the other, stays once a second, and the host
// records the agreed stream. Each player has an address of its own on the
// loopback (127.x.y.z), as players behind their own routers would. Prints
// the one-way delay of the messages, through the server or (--direct)
// straight from side to side, for the floor of this program itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/net/room_message.h"

namespace {

using namespace spaceduel;
using Clock = std::chrono::steady_clock;

// Sets up and plays the duels in one process: main binds two sockets for each Room, Setup takes
// all rooms through making, joining and meeting, and then Play threads time the traffic until the
// clock runs out. Setup fills in the tokens, codes and peer addresses that Play needs, so it must
// succeed first. During play each Room belongs to one thread and each thread writes its own
// Figures, so nothing is locked, and main merges the figures after the joins. Sender and receiver
// read the same steady clock here, which is what makes a one-way delay measurable without matching
// two clocks.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Side {
    int fd = -1;
    RoomToken token{};
    sockaddr_in other{};  // straight to the other side
    bool met = false;
    // Bytes of the stream sent for recording so far. Only the host side, sides[0], advances it.
    uint32_t recorded = 0;
};

struct Room {
    Side sides[2];
    RoomCode code{};
};

// Takes the address in host byte order and leaves the port at 0, so the system picks a free one.
// The socket does not block, since the receive loops read until nothing is left. A failure ends
// the whole program: with two sockets a room, 2000 rooms need 4000 descriptors, which a low
// open-file limit will not allow.
int Bound(uint32_t host) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("spaceduel-bench-rooms: a player's socket");
        std::exit(1);
    }
    return fd;
}

void SendTo(int fd, const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::optional<RoomMessage> ReceiveOne(int fd, sockaddr_in* from = nullptr) {
    // One byte more than the largest message, so that an oversized datagram shows up as too long
    // instead of being cut to a size that looks valid.
    uint8_t buffer[kMaxRoomMessageBytes + 1];
    sockaddr_in f{};
    socklen_t n = sizeof f;
    const ssize_t size = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&f), &n);
    if (size <= 0) return std::nullopt;
    if (from) *from = f;
    return DecodeRoomMessage({buffer, static_cast<size_t>(size)});
}

// Asks until the answer comes: rooms made, seats taken, both sides met.
bool Setup(std::vector<Room>& rooms, const sockaddr_in& server) {
    // One deadline for the three phases together, not a minute for each.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    auto pending = [&](auto done) {
        return std::count_if(rooms.begin(), rooms.end(), [&](const Room& r) { return !done(r); });
    };
    // Asks again every 200 ms, but only for rooms not yet done, because a UDP request or its
    // answer may be lost. The sockets of all rooms are read each time, and the same take serves
    // every phase, so an answer that comes outside its own phase still counts.
    auto phase = [&](auto done, auto ask, auto take) {
        while (pending(done) > 0 && Clock::now() < deadline) {
            for (Room& r : rooms)
                if (!done(r)) ask(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (Room& r : rooms)
                for (Side& s : r.sides)
                    while (std::optional<RoomMessage> m = ReceiveOne(s.fd)) take(r, s, *m);
        }
        return pending(done) == 0;
    };
    const auto made = [](const Room& r) { return r.code[0] != 0; };
    const auto joined = [](const Room& r) { return r.sides[1].token != RoomToken{}; };
    const auto met = [](const Room& r) { return r.sides[0].met && r.sides[1].met; };
    const auto take = [](Room& r, Side& s, const RoomMessage& m) {
        if (const auto* a = std::get_if<RoomMadeReply>(&m)) {
            // Code and token are replaced together, so the host's token belongs to the room whose
            // code the guest will use.
            r.code = a->code;
            s.token = a->token;
        } else if (const auto* j = std::get_if<JoinedReply>(&m)) {
            s.token = j->token;
        } else if (const auto* t = std::get_if<MetReply>(&m)) {
            s.met = true;
            s.other.sin_family = AF_INET;
            // The last four of the address's 16 bytes are the IPv4 part, already in network order,
            // so they are copied as they are; the port is a plain number and needs htons.
            std::memcpy(&s.other.sin_addr, t->other.ip.data() + 12, 4);
            s.other.sin_port = htons(t->other.port);
        }
    };
    // The order matters: joining needs the code from the first phase, and staying needs the tokens
    // from the first two. A phase that runs out of time stops the ones after it.
    return phase(
               made, [&](Room& r) { SendTo(r.sides[0].fd, server, EncodeRoomMessage(MakeRoomRequest{})); }, take) &&
           phase(
               joined, [&](Room& r) { SendTo(r.sides[1].fd, server, EncodeRoomMessage(JoinRoomRequest{r.code})); },
               take) &&
           phase(
               met,
               [&](Room& r) {
                   for (Side& s : r.sides) SendTo(s.fd, server, EncodeRoomMessage(StayRequest{s.token, std::nullopt}));
               },
               take);
}

struct Figures {
    std::vector<int64_t> delaysNs;
    uint64_t sent = 0, received = 0;
};

// One thread's share of the rooms: sends on schedule, takes what arrives.
void Play(std::vector<Room*> rooms, const sockaddr_in& server, bool direct, double seconds, int rate,
          Figures& figures) {
    const int ep = ::epoll_create1(0);
    for (Room* r : rooms)
        for (Side& s : r->sides) {
            epoll_event e{};
            e.events = EPOLLIN;
            // Points straight into the Room, so the vector that holds the rooms must not grow or
            // move while Play runs.
            e.data.ptr = &s;
            ::epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &e);
        }
    const int64_t start = NowNs();
    const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
    const int64_t every = 1'000'000'000 / rate;
    const size_t n = rooms.size();
    // Each room sends at its own phase within the period, as duels do.
    std::vector<int64_t> next(n);
    // At 30 a second the period is 33.3 ms, so with 1000 rooms in this thread, room 500 first
    // sends 16.7 ms after the start. Without the spread all rooms would send in one burst.
    for (size_t i = 0; i < n; ++i) next[i] = start + static_cast<int64_t>(every * i / std::max<size_t>(n, 1));
    std::vector<int64_t> nextStay(n, start);
    std::vector<uint8_t> payload(24, 0x5a);
    epoll_event events[256];
    while (NowNs() < end) {
        const int64_t now = NowNs();
        for (size_t i = 0; i < n; ++i) {
            if (now < next[i]) continue;
            // Steps from the planned time, not from now, so a thread that falls behind catches up,
            // one message a pass, and the average rate holds.
            next[i] += every;
            Room& r = *rooms[i];
            for (int side = 0; side < 2; ++side) {
                Side& s = r.sides[side];
                // Stamped just before each send, so a send that starts late does not add to the
                // measured delay. The first 8 of the 24 payload bytes carry the stamp.
                const int64_t t = NowNs();
                std::memcpy(payload.data(), &t, sizeof t);
                if (direct) {
                    SendTo(s.fd, s.other, payload);
                } else {
                    SendTo(s.fd, server, EncodeRoomMessage(RelayRequest{s.token, payload}));
                }
                ++figures.sent;
            }
            if (!direct) {
                // The host's share of the agreed stream: a few keys a message.
                Side& host = r.sides[0];
                const std::vector<uint8_t> keys(12, 0x11);
                // Each record names the offset where its keys begin: 0, then 12, then 24.
                SendTo(host.fd, server, EncodeRoomMessage(RecordRequest{host.token, host.recorded, keys}));
                host.recorded += static_cast<uint32_t>(keys.size());
            }
            // Reached only when a message is due, so a stay goes out with the first message at or
            // after its second is up.
            if (now >= nextStay[i]) {
                nextStay[i] = now + 1'000'000'000;
                for (Side& s : r.sides) SendTo(s.fd, server, EncodeRoomMessage(StayRequest{s.token, std::nullopt}));
            }
        }
        // Waits at most 1 ms, so that sends falling due are not held up when nothing arrives.
        const int ready = ::epoll_wait(ep, events, 256, 1);
        for (int k = 0; k < ready; ++k) {
            Side& s = *static_cast<Side*>(events[k].data.ptr);
            uint8_t buffer[kMaxRoomMessageBytes + 1];
            for (;;) {
                const ssize_t size = ::recv(s.fd, buffer, sizeof buffer, 0);
                if (size <= 0) break;
                // Read for each datagram, so time spent queued in the socket while this thread was
                // busy is part of the delay.
                const int64_t at = NowNs();
                int64_t t;
                if (direct) {
                    if (size != 24) continue;
                    std::memcpy(&t, buffer, sizeof t);
                } else {
                    const std::optional<RoomMessage> m = DecodeRoomMessage({buffer, static_cast<size_t>(size)});
                    const auto* relayed = m ? std::get_if<RelayedReply>(&*m) : nullptr;
                    // Other replies are skipped without ending the loop, which still has to empty
                    // the socket.
                    if (!relayed || relayed->payload.size() != 24) continue;
                    std::memcpy(&t, relayed->payload.data(), sizeof t);
                }
                figures.delaysNs.push_back(at - t);
                ++figures.received;
            }
        }
    }
    ::close(ep);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-bench-rooms: rooms of simulated duels against a room server on this machine."};
    int port = 0, rooms = 2000, rate = 30, threads = 2;
    double seconds = 10;
    bool direct = false;
    app.add_option("--port", port, "The server's UDP port on 127.0.0.1")->required();
    app.add_option("--rooms", rooms, "How many rooms")->check(CLI::Range(1, 60000));
    app.add_option("--rate", rate, "Messages a second, each way")->check(CLI::Range(1, 1000));
    app.add_option("--seconds", seconds, "How long the duels play");
    // At least 1, because the thread count is also the stride that deals out the rooms below.
    app.add_option("--threads", threads, "Threads of players")->check(CLI::Range(1, 64));
    app.add_flag("--direct", direct, "Send straight from side to side (the floor), not through the server");
    CLI11_PARSE(app, argc, argv);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(static_cast<uint16_t>(port));
    std::vector<Room> all(static_cast<size_t>(rooms));
    for (int i = 0; i < rooms; ++i)
        for (int side = 0; side < 2; ++side)  // 127.(1|2).y.z, one address a player
            all[i].sides[side].fd = Bound((127u << 24) | ((1u + side) << 16) | (1u + i / 250) << 8 | (1u + i % 250));
    if (!Setup(all, server)) {
        std::fprintf(stderr, "spaceduel-bench-rooms: not every room was made, joined and met within a minute\n");
        return 1;
    }
    std::printf("ready %d\n", rooms);
    // Flushed so that a program reading this through a pipe sees it before the play begins, not at
    // exit.
    std::fflush(stdout);

    std::vector<Figures> figures(static_cast<size_t>(threads));
    std::vector<std::thread> players;
    for (int t = 0; t < threads; ++t) {
        std::vector<Room*> share;
        // Deals the rooms out in turn: with two threads, one takes the even rooms and the other
        // the odd ones.
        for (int i = t; i < rooms; i += threads) share.push_back(&all[i]);
        players.emplace_back(Play, share, std::cref(server), direct, seconds, rate, std::ref(figures[t]));
    }
    for (std::thread& t : players) t.join();
    std::vector<int64_t> delays;
    uint64_t sent = 0, received = 0;
    for (const Figures& f : figures) {
        delays.insert(delays.end(), f.delaysNs.begin(), f.delaysNs.end());
        sent += f.sent;
        // Messages still under way when the time is up count as sent but not received, so a small
        // gap need not mean loss.
        received += f.received;
    }
    std::sort(delays.begin(), delays.end());
    // Picks from the sorted delays by rank and turns nanoseconds into milliseconds: of 1000
    // delays, 0.99 gives index 990. The index is held to the last element, and no delays at all
    // give 0.
    auto at = [&](double q) {
        return delays.empty() ? 0.0 : delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))] / 1e6;
    };
    std::printf("sent %llu received %llu p50_ms %.3f p99_ms %.3f max_ms %.3f\n", static_cast<unsigned long long>(sent),
                static_cast<unsigned long long>(received), at(0.5), at(0.99),
                delays.empty() ? 0.0 : delays.back() / 1e6);
    return 0;
}
