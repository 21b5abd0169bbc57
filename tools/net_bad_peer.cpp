// spaceduel-net-bad-peer: a caller no duel should let in, for the tests:
// random datagrams at a port, then ENet calls that greet wrongly or not at
// all, speak another version, or send messages of bad lengths and fields.
// With --as-host it is instead a host that knows the duel's code, welcomes
// a guest and then sends it garbage and streams that do not fit, and falls
// silent; with --flood, a burst of calls that never go through. It ends by
// itself after a bounded number of sends.

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/net/duel_code.h"
#include "platform/net/enet_link.h"
#include "platform/net/net_message.h"
#include "platform/net/secure_link.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

using namespace spaceduel;

namespace {

void RandomDatagrams(uint16_t port, std::mt19937& random, int count) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes(random() % 1400 + 1);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ::close(fd);
}

// One ENet call that sends `packets` once answered, stays `quietMs` on the
// line, then hangs up.
void Call(uint16_t port, const std::vector<std::vector<uint8_t>>& packets, int quietMs = 200) {
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    client->checksum = enet_crc32;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    ENetPeer* peer = enet_host_connect(client, &address, 2, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i) {
        if (enet_host_service(client, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
    if (connected) {
        for (const auto& p : packets) {
            enet_peer_send(peer, 0, enet_packet_create(p.data(), p.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        for (int i = 0; i < quietMs / 10; ++i) {
            if (enet_host_service(client, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        enet_peer_disconnect_now(peer, 0);
    }
    enet_host_destroy(client);
}

// A host no guest should trust, though it has the duel's code: garbage in
// the clear, then, sealed, a welcome with no delay, a good welcome and
// streams that do not fit the one taken, then silence.
int BadHost(uint16_t port, const std::string& code) {
    std::string error;
    std::unique_ptr<EnetLink> wire = EnetLink::Listen(port, BuildTag(SPACEDUEL_VERSION), error);
    if (!wire) return 1;
    SecureLink link(*wire, code, true);
    bool greeted = false;
    for (int i = 0; i < 1000 && !greeted; ++i) {
        link.Service(10);
        while (std::optional<NetMessage> m = link.Next()) greeted = greeted || std::holds_alternative<HelloMessage>(*m);
    }
    if (!greeted) return 1;
    wire->Send(StreamMessage{0, 2000, {{1500, 13, 0}}});  // unsealed
    link.Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, 0, 0});
    link.Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, 1000, 0});
    link.Send(StreamMessage{0, 2000, {{1500, 13, 0}}});
    link.Send(StreamMessage{5, 2500, {}});               // not where the stream stands
    link.Send(StreamMessage{1, 1500, {}});               // completeness going back
    link.Send(StreamMessage{1, 3000, {{1800, 32, 0}}});  // a key where it was complete
    for (int i = 0; i < 100; ++i) {
        link.Service(10);
        while (link.Next()) {}
    }
    // Silence: no goodbye, no more answers.
    return 0;
}

// Calls that never go through: each sends ENet's connection request from a
// port of its own and is gone before the host's answer comes.
void Flood(uint16_t port, int count) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    for (int i = 0; i < count; ++i) {
        ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
        if (client == nullptr) continue;
        client->checksum = enet_crc32;
        enet_host_connect(client, &address, 2, 0);
        enet_host_flush(client);
        enet_host_destroy(client);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool asHost = argc == 4 && mode == "--as-host";
    const bool flood = argc == 4 && mode == "--flood";
    if ((argc != 2 && !asHost && !flood) || enet_initialize() != 0) {
        std::fprintf(stderr, "usage: spaceduel-net-bad-peer [--as-host PORT CODE | --flood PORT COUNT | PORT]\n");
        return 2;
    }
    if (asHost) {
        const std::optional<std::string> code = DuelCodeFrom(argv[3]);
        const int status = code ? BadHost(static_cast<uint16_t>(std::atoi(argv[2])), *code) : 2;
        enet_deinitialize();
        return status;
    }
    if (flood) {
        Flood(static_cast<uint16_t>(std::atoi(argv[2])), std::atoi(argv[3]));
        enet_deinitialize();
        return 0;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    std::mt19937 random(7);
    RandomDatagrams(port, random, 300);

    const std::vector<uint8_t> hello = EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, 0});
    std::vector<uint8_t> shortHello(hello.begin(), hello.end() - 1);
    std::vector<uint8_t> longHello = hello;
    longHello.push_back(0);
    std::vector<uint8_t> stream = EncodeMessage(StreamMessage{0, 100, {{50, 13, 0}, {60, 32, 0}}});
    std::vector<uint8_t> badCount = stream;
    badCount[17] = 0xff;  // more keys said than sent
    std::vector<uint8_t> huge(8000, 6);
    std::vector<uint8_t> garbage(64);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
    // A stranger's first words, another version, then a caller that
    // greets well but lies about its build, each sent as a call of its own.
    Call(port, {garbage});
    Call(port, {shortHello});
    Call(port, {longHello});
    Call(port, {huge});
    Call(port, {EncodeMessage(HelloMessage{kNetMagic, kNetProtocol + 1, 0})});
    Call(port, {hello, badCount, stream, EncodeMessage(InputMessage{KeyCodes::Extended(72)}), huge});
    Call(port, {}, 3500);  // a caller that says nothing
    RandomDatagrams(port, random, 300);
    enet_deinitialize();
    return 0;
}
