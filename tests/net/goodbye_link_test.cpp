#include "platform/net/goodbye_link.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <variant>

#include "platform/net/memory_wire.h"
#include "platform/program_end.h"

namespace spaceduel {
namespace {

constexpr int kTwoGoodbyes = 7;

// The guest's program ends, by its end's steps or by a signal, and the host
// hears two goodbyes: a step registered after the link's runs after it and
// tells by the exit status what the host heard.
void EndTheGuest(bool bySignal) {
    MemoryWire wire;
    wire.Host().Service(0);  // the guest's hello: the host has its partner
    GoodbyeLink link(wire.Guest());
    const AtProgramEnd tell([&wire] {
        wire.Host().Service(0);
        int byes = 0;
        while (const std::optional<NetMessage> m = wire.Host().Next()) byes += std::holds_alternative<ByeMessage>(*m);
        std::_Exit(byes == 2 ? kTwoGoodbyes : 10 + byes);
    });
    if (bySignal) {
        EndProgramOnSignals();
        std::raise(SIGTERM);
    }
    EndProgram(1);
}

TEST(GoodbyeLinkDeathTest, TheProgramsEndSaysGoodbyeHoweverItComes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndTheGuest(false), ::testing::ExitedWithCode(kTwoGoodbyes), "");
    EXPECT_EXIT(EndTheGuest(true), ::testing::ExitedWithCode(kTwoGoodbyes), "");
}

}  // namespace
}  // namespace spaceduel
