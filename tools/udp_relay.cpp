// spaceduel-udp-relay: stands between two machines of a network duel on
// this machine and plays a slow, uneven network: every datagram is held
// for a delay, give or take a jitter; some are lost, some come twice, and
// some are held back longer, so that later ones overtake them. The guest calls
// the relay's port; the relay passes everything on to the host's port and
// the answers back. It ends by itself after a bounded time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A datagram waiting for its time. The bytes are a copy, since the receive buffer is used again
// for the next datagram.
struct Held {
    bool toHost;
    std::vector<uint8_t> bytes;
};

// Returns a UDP socket bound to loopback, or -1. Port 0 lets the system pick a free one.
int Socket(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-udp-relay: a slow, uneven network between two machines on this one."};
    int listen = 0, to = 0;
    double delayMs = 0, jitterMs = 0, lossPercent = 0, duplicatePercent = 0, reorderPercent = 0, reorderMs = 20;
    double seconds = 120;
    unsigned seed = 1;
    app.add_option("--listen", listen, "The port the guest calls")->required();
    app.add_option("--to", to, "The host's port")->required();
    app.add_option("--delay", delayMs, "Milliseconds each datagram is held, one way");
    app.add_option("--jitter", jitterMs, "Up to this many milliseconds more or less");
    app.add_option("--loss", lossPercent, "Percent of datagrams lost");
    app.add_option("--duplicate", duplicatePercent, "Percent of datagrams that come twice");
    app.add_option("--reorder", reorderPercent, "Percent of datagrams held back longer, for later ones to overtake");
    app.add_option("--reorder-ms", reorderMs, "How much longer those are held (20 ms unless given)");
    app.add_option("--seconds", seconds, "End after this long");
    app.add_option("--seed", seed, "Seed of the jitter and the losses");
    CLI11_PARSE(app, argc, argv);

    const int guestSide = Socket(static_cast<uint16_t>(listen));
    // The host sees this socket as its peer and answers to it, so what arrives here is on its way
    // to the guest.
    const int hostSide = Socket(0);
    if (guestSide < 0 || hostSide < 0) {
        std::perror("spaceduel-udp-relay: cannot open the relay's sockets");
        return 1;
    }
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    host.sin_port = htons(static_cast<uint16_t>(to));
    sockaddr_in guest{};
    // The relay isn't told the guest's port; it learns it from the guest's first datagram. Answers
    // that fall due before that are dropped.
    bool guestKnown = false;

    // A seed repeats the sequence of draws, but which datagram gets which draw still depends on
    // the order they arrive in.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Sorted by due time, with the next to send in front. Overtaking needs no code of its own:
    // whatever has the earlier due time leaves first.
    std::multimap<Clock::time_point, Held> held;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    long passed = 0, lost = 0, doubled = 0, overtaken = 0;
    std::vector<uint8_t> buffer(65536);

    // Each pass sends what is due, sleeps until something arrives or falls due, then takes in new
    // datagrams. What is still held when the time is up is not sent.
    while (Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        while (!held.empty() && held.begin()->first <= now) {
            const Held& h = held.begin()->second;
            if (h.toHost) {
                ::sendto(hostSide, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<sockaddr*>(&host), sizeof host);
            } else if (guestKnown) {
                ::sendto(guestSide, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<sockaddr*>(&guest),
                         sizeof guest);
            }
            // Erased only after the sending, because `h` refers into this entry.
            held.erase(held.begin());
        }
        // Never more than 20 ms, so the end time is checked even when no traffic comes. An entry
        // due in 35 ms waits 20 first; one due in 7.9 ms waits 7, as the cast cuts off the
        // fraction.
        int timeoutMs = 20;
        if (!held.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(held.begin()->first - now).count();
            timeoutMs = static_cast<int>(std::clamp<long>(wait, 0, 20));
        }
        pollfd fds[2] = {{guestSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                         &fromLength);
            // An empty datagram has n 0 and is passed on like the others.
            if (n < 0) continue;
            if (i == 0) {
                // Taken from each datagram, before the loss is drawn, so a guest that comes back
                // from another port is followed even if that datagram is lost.
                guest = from;
                guestKnown = true;
            }
            // The draw lies in [0, 1), so 0 percent loses nothing and 100 loses everything. With 5
            // percent, a draw of 0.03 gives 3 and the datagram is lost.
            if (unit(random) * 100 < lossPercent) {
                ++lost;
                continue;
            }
            const auto hold = [&](double extraMs) {
                // Each call draws its own jitter. Delay 50, jitter 10 and a draw of 0.25 give 50 +
                // 10 * (0.5 - 1) = 45 ms. A jitter larger than the delay can't go below zero.
                const double ms = std::max(0.0, delayMs + extraMs + jitterMs * (2 * unit(random) - 1));
                const auto due = Clock::now() + std::chrono::microseconds(static_cast<long>(ms * 1000));
                held.emplace(due, Held{i == 0, std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
            };
            const bool late = unit(random) * 100 < reorderPercent;
            // Counts datagrams picked to be late, whether or not another really overtook them.
            overtaken += late;
            hold(late ? reorderMs : 0);
            if (unit(random) * 100 < duplicatePercent) {
                // The second copy gets no reorder time, so it can arrive before a first copy that
                // was held back.
                hold(0);
                ++doubled;
            }
            // Counted once per datagram, copies aside: of 10 received, 1 lost and 2 doubled make 9
            // passed and 11 held for sending.
            ++passed;
        }
    }
    std::fprintf(stderr, "spaceduel-udp-relay: %ld datagrams passed, %ld lost, %ld doubled, %ld held back\n", passed,
                 lost, doubled, overtaken);
    return 0;
}
