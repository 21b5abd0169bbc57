#include "platform/net/enet_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <variant>

namespace spaceduel {
namespace {

constexpr uint32_t kBuild = 7;

// A host listening on a free port of the loopback and a guest that has
// called it, each with its partner, the guest's greeting taken.
struct TwoLinks {
    std::unique_ptr<EnetLink> host, guest;

    TwoLinks() {
        std::mt19937 random(std::random_device{}());
        std::string error;
        for (int tries = 0; !host && tries < 50; ++tries) {
            const auto port = static_cast<uint16_t>(20000 + random() % 20000);
            host = EnetLink::Listen(port, kBuild, error);
            if (host) guest = EnetLink::Join("127.0.0.1", port, kBuild, error);
        }
    }

    // Services `serviced` until `done`, for at most a second.
    template <typename Done>
    static bool Until(EnetLink& serviced, Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            serviced.Service(1);
        }
        return true;
    }

    bool Connect() {
        if (!host || !guest) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!host->HasPartner() || !guest->HasPartner()) {
            if (std::chrono::steady_clock::now() > until) return false;
            host->Service(1);
            guest->Service(1);
        }
        const std::optional<NetMessage> hello = host->Next();
        return hello && std::holds_alternative<HelloMessage>(*hello);
    }
};

// A message goes out when it is flushed, though the sender never looks at
// the network again; unflushed, it waits for the sender's next service.
TEST(EnetLink, AFlushedMessageGoesWithoutTheSendersNextService) {
    TwoLinks links;
    ASSERT_TRUE(links.Connect()) << "the loopback duel did not connect";
    const PingMessage ping{41, 1234, false};

    links.guest->Send(ping);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    links.host->Service(0);
    EXPECT_FALSE(links.host->Next().has_value()) << "sent before the guest's flush or service";

    links.guest->Flush();
    std::optional<NetMessage> got;
    EXPECT_TRUE(TwoLinks::Until(*links.host, [&] { return (got = links.host->Next()).has_value(); }));
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(std::holds_alternative<PingMessage>(*got));
    EXPECT_EQ(std::get<PingMessage>(*got), ping);

    // Both kinds, in one flush.
    links.guest->Send(KeysMessage{});
    links.guest->Send(PingMessage{42, 5678, true});
    links.guest->Flush();
    int keys = 0, pings = 0;
    EXPECT_TRUE(TwoLinks::Until(*links.host, [&] {
        while (const std::optional<NetMessage> m = links.host->Next()) {
            keys += std::holds_alternative<KeysMessage>(*m);
            pings += std::holds_alternative<PingMessage>(*m);
        }
        return keys == 1 && pings == 1;
    }));
}

}  // namespace
}  // namespace spaceduel
