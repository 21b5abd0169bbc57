// spaceduel-punch-probe: plays one seat of a room as far as the line goes.
// It makes a room (or joins one by code) on a room server, punches through
// the routers between the two seats, then sends numbered datagrams over the
// path the punch chose (direct, or through the server's relay) and reports
// the path and what arrived from the other seat. The tests through real
// routers run one in each home.
//
// A line that drops is noticed by the server's silence: the seat takes a new
// socket (a new address for the server), comes back with its token and
// punches again when the server introduces the two anew.

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/net/hole_punch.h"
#include "platform/net/room_client.h"

namespace {

using namespace spaceduel;

// The steady clock never steps back when the system's date is set, so differences between two
// readings hold as timeouts. The value means nothing as a time of day.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A numbered datagram: its mark, the number, then filler to a duel
// message's size.
constexpr uint8_t kMark[4] = {'P', 'R', 'B', 'N'};
// Four bytes of mark and four of number leave 56 bytes of filler.
constexpr size_t kDatagramBytes = 64;

// The number goes in lowest byte first, whatever the machine's own order. For n = 300 (0x012C) the
// bytes after the mark are 2C 01 00 00, and the filler is 2C, the number's low byte.
std::vector<uint8_t> Numbered(uint32_t n) {
    std::vector<uint8_t> b(kMark, kMark + 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
    b.resize(kDatagramBytes, static_cast<uint8_t>(n));
    return b;
}

// The inverse of Numbered. Size and mark must both match before the number is read, and the size
// test comes first so that the mark and bytes 4 to 7 are there to read. The filler is not checked.
std::optional<uint32_t> NumberOf(const std::vector<uint8_t>& b) {
    if (b.size() != kDatagramBytes || !std::equal(kMark, kMark + 4, b.begin())) return std::nullopt;
    // The top byte is widened to unsigned before its shift, since 128 or more shifted by 24 does
    // not fit a signed int.
    return static_cast<uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t{b[7]} << 24));
}

std::string AddressText(const PublicAddress& a) {
    char text[INET6_ADDRSTRLEN] = "";
    // Ten zero bytes and then two of 0xff mark an IPv4 address carried in IPv6 form. Its own four
    // bytes are the last ones, from offset 12.
    const bool mapped = std::all_of(a.ip.begin(), a.ip.begin() + 10, [](uint8_t b) { return b == 0; }) &&
                        a.ip[10] == 0xff && a.ip[11] == 0xff;
    if (mapped) {
        ::inet_ntop(AF_INET, a.ip.data() + 12, text, sizeof text);
        return std::string(text) + ":" + std::to_string(a.port);
    }
    ::inet_ntop(AF_INET6, a.ip.data(), text, sizeof text);
    // The brackets keep the colons of the IPv6 address apart from the one before the port.
    return "[" + std::string(text) + "]:" + std::to_string(a.port);
}

// Each number is counted once, under the path its first copy came by, so direct + relayed equals
// numbers.size().
struct Arrivals {
    std::set<uint32_t> numbers;
    size_t direct = 0, relayed = 0;
    void Take(const std::vector<uint8_t>& bytes, bool wasDirect, uint32_t count) {
        const std::optional<uint32_t> n = NumberOf(bytes);
        // The order matters: the insert comes last, so a number outside 0 to count - 1 never
        // enters the set, and a repeated one fails the insert and leaves the counters alone.
        if (!n || *n >= count || !numbers.insert(*n).second) return;
        ++(wasDirect ? direct : relayed);
    }
    // How many of the last ones, up to number count - 1, all arrived.
    uint32_t TailArrived(uint32_t count) const {
        // Counts down from the highest number to the first gap. With count 300, if 299 and 298
        // arrived but 297 did not, the result is 2, whatever came earlier. The test n < count ends
        // the walk before the unsigned subtraction could wrap.
        uint32_t n = 0;
        while (n < count && numbers.count(count - 1 - n)) ++n;
        return n;
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-punch-probe: one seat of a room, through the routers, reporting the path and what arrived."};
    std::string server = "127.0.0.1", codeFile, join;
    uint16_t port = spaceduel::kDefaultRoomPort;
    bool make = false;
    uint32_t count = 300;
    uint32_t tail = 0;
    int everyMs = 5, waitMs = 10000, silentMs = 3000, meetMs = 30000;
    app.add_option("--server", server, "The room server's name or address")->capture_default_str();
    app.add_option("--port", port, "The room server's UDP port")->capture_default_str();
    auto* makeFlag = app.add_flag("--make", make, "Make a room and hold its first seat");
    app.add_option("--code-file", codeFile, "Where to write the room's code, once made")->needs(makeFlag);
    app.add_option("--join", join, "Join the room with this code")->excludes(makeFlag);
    app.add_option("--count", count, "How many numbered datagrams to send")
        ->capture_default_str()
        ->check(CLI::Range(1u, 1000000u));
    app.add_option("--tail", tail, "Succeed when the last this many arrived (all, unless given): a line that drops")
        ->check(CLI::Range(1u, 1000000u));
    app.add_option("--every-ms", everyMs, "Milliseconds between two datagrams")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    app.add_option("--wait-ms", waitMs, "How long to wait for the other's datagrams after the last one is sent")
        ->capture_default_str()
        ->check(CLI::Range(100, 600000));
    app.add_option("--meet-ms", meetMs, "How long to wait for the other seat")
        ->capture_default_str()
        ->check(CLI::Range(100, 600000));
    app.add_option("--silent-ms", silentMs, "The server's silence after which the line counts as dropped")
        ->capture_default_str()
        ->check(CLI::Range(1000, 60000));
    try {
        app.parse(argc, argv);
        // Thrown inside the try, so a missing choice is reported like any other bad command line,
        // with status 2.
        if (!make && join.empty()) throw CLI::ValidationError("--make or --join CODE is needed");
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "spaceduel-punch-probe: " << std::string(error.what()).substr(0, 200) << " (see --help)\n";
        return 2;
    }
    // From here tail lies between 1 and count, so a tail above count cannot ask for more than can
    // arrive.
    if (tail == 0 || tail > count) tail = count;
    std::optional<RoomCode> code;
    if (!join.empty() && !(code = ParseRoomCode(join))) {
        std::cerr << "spaceduel-punch-probe: '" << join.substr(0, 40) << "' is not a room's code\n";
        return 2;
    }

    std::string error;
    std::unique_ptr<RoomClient> client = RoomClient::Open(server, port, error);
    if (!client) {
        std::cerr << "spaceduel-punch-probe: " << error << "\n";
        return 1;
    }
    // The maker holds seat 0 and the joiner seat 1; the punch is told which one it plays for.
    const uint8_t seat = make ? 0 : 1;
    if (make ? !client->MakeRoom(5000) : !client->Join(*code, 5000)) {
        const std::optional<RefusedReason>& refused = client->Refusal();
        std::cerr << "spaceduel-punch-probe: the server "
                  << (refused ? std::string("refused: ") + RefusedText(*refused) : std::string("did not answer"))
                  << "\n";
        return 1;
    }
    if (make) {
        // The flush lets a reader on a pipe see the code while this seat is still waiting.
        std::cout << "room " << CodeText(*client->Code()) << std::endl;
        if (!codeFile.empty()) std::ofstream(codeFile) << CodeText(*client->Code()) << "\n";
    }

    std::unique_ptr<HolePunch> punch;
    std::optional<PublicAddress> punchedTo;
    int64_t introduced = 0, heardServer = NowMs(), nextStay = 0, nextSend = 0, lastSent = 0;
    uint32_t sent = 0;
    int punches = 0;
    Arrivals got;
    const int64_t started = NowMs();
    for (;;) {
        const int64_t now = NowMs();
        // This limit covers only the wait for the first introduction; after one punch has begun it
        // no longer applies.
        if (punches == 0 && now - started > meetMs) {
            std::cerr << "spaceduel-punch-probe: the other seat did not come within " << meetMs << " ms\n";
            return 1;
        }
        if (now >= nextStay) {
            client->Stay();
            nextStay = now + 500;
        }
        for (const RoomMessage& m : client->Service(1)) {
            heardServer = NowMs();
            if (const auto* r = std::get_if<RelayedReply>(&m)) {
                // The punch sees a relayed payload first and keeps what is its own. Only what it
                // declines, or what comes while there is no punch, is tried as a numbered
                // datagram.
                if (!punch || !punch->TakeRelayed(r->payload, NowMs())) got.Take(r->payload, false, count);
            } else if (const auto* met = std::get_if<MetReply>(&m)) {
                // A new introduction (the first, the other moved, or we
                // came back from a new address): a new punch.
                if (!punch || met->other != punchedTo) {
                    // Remembering the address makes a repeated introduction to the same one leave
                    // the running punch alone.
                    punchedTo = met->other;
                    punch = std::make_unique<HolePunch>(*client, seat, NowMs());
                    introduced = NowMs();
                    ++punches;
                }
            } else if (std::holds_alternative<GoneReply>(m)) {
                std::cout << "the other seat is gone" << std::endl;
            }
        }
        if (punch) {
            // Read before the step, so the path is printed once, on the pass where the punch
            // leaves Trying.
            const PunchVerdict before = punch->Verdict();
            const PunchVerdict verdict = punch->Step(NowMs());
            if (before == PunchVerdict::Trying && verdict != PunchVerdict::Trying)
                std::cout << "path " << PunchVerdictText(verdict) << " in " << NowMs() - introduced << " ms"
                          << (punch->Path() ? " to " + AddressText(*punch->Path()) : std::string())
                          << (punches > 1 ? " (met again)" : "") << std::endl;
            for (const std::vector<uint8_t>& b : punch->TakeDirect()) got.Take(b, true, count);
            // At most one datagram goes out per pass, and none until a path is chosen. The count
            // is not reset by a new punch: numbering goes on, and what a dropped line lost is not
            // sent again, which is what --tail allows for.
            if (verdict != PunchVerdict::Trying && sent < count && NowMs() >= nextSend) {
                punch->Send(Numbered(sent++));
                nextSend = NowMs() + everyMs;
                lastSent = NowMs();
            }
        }
        // The line dropped: a new socket, and the token brings the seat back.
        if (NowMs() - heardServer > silentMs) {
            std::cout << "no word from the server for " << silentMs << " ms: coming back from a new address"
                      << std::endl;
            if (!client->Rebind()) {
                std::cerr << "spaceduel-punch-probe: cannot open a new socket\n";
                return 1;
            }
            punch.reset();
            // Forgetting the address makes the next introduction start a new punch even if the
            // other seat has not moved.
            punchedTo.reset();
            // The silence is measured afresh; otherwise the very next pass would rebind again.
            heardServer = NowMs();
            nextStay = 0;
        }
        const bool allIn = got.TailArrived(count) >= tail;
        // This seat never stops before sending all its own datagrams. After that it ends once the
        // tail is in, or when more than waitMs has passed since its last send.
        if (sent == count && (allIn || NowMs() - lastSent > waitMs)) break;
    }
    // Answers the other's late probes a little longer, then leaves.
    const int64_t lingerEnd = NowMs() + 1000;
    // Datagrams that arrive in this last second still count towards the result.
    while (NowMs() < lingerEnd) {
        for (const RoomMessage& m : client->Service(5))
            if (const auto* r = std::get_if<RelayedReply>(&m); r && !(punch && punch->TakeRelayed(r->payload, NowMs())))
                got.Take(r->payload, false, count);
        if (punch) {
            punch->Step(NowMs());
            for (const std::vector<uint8_t>& b : punch->TakeDirect()) got.Take(b, true, count);
        }
    }
    client->Bye();
    const PunchVerdict verdict = punch ? punch->Verdict() : PunchVerdict::Trying;
    std::cout << PunchVerdictText(verdict) << ": " << got.numbers.size() << " of " << count << " datagrams arrived ("
              << got.direct << " direct, " << got.relayed << " relayed), the last " << got.TailArrived(count)
              << " in a row" << std::endl;
    // Judged again after the linger, so a late arrival can still turn a failure into success.
    return got.TailArrived(count) >= tail ? 0 : 1;
}
