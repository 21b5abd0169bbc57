// libFuzzer target: a stranger without the duel's code calling a host whose
// link is locked with it. The bytes are the stranger's script: sealed
// messages of any bytes (fresh keys, boxes), any bytes at all, messages in
// the clear, and waits. The host's secure link, on a wire in memory, looks
// at the network every millisecond.
//
// Nothing may crash, and nothing the stranger sends reaches the game: not
// its greeting, not a message. A caller that has not shown the code within
// a few seconds is sent away.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/net/memory_wire.h"
#include "platform/net/net_message.h"
#include "platform/net/secure_link.h"

namespace spaceduel {
namespace {

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "secure link fuzz: %s\n", what);
    std::abort();
}

void Look(MemoryWire& wire, SecureLink& host, int ms) {
    for (int i = 0; i < ms; ++i) {
        wire.AdvanceMs(1);
        host.Service(0);
        if (host.Next()) Fault("a stranger's message reached the game");
        host.TakeNotices();
    }
}

}  // namespace
}  // namespace spaceduel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace spaceduel;
    MemoryWire wire;
    SecureLink host(wire.Host(), "K7Q-4MZ", true);
    MemoryEnd& stranger = wire.Guest();
    std::span<const uint8_t> script(data, size);
    // Each step: what to do, how many bytes it takes, then those bytes.
    while (script.size() >= 2) {
        const uint8_t what = script[0];
        const size_t length = std::min<size_t>(script[1], script.size() - 2);
        const std::vector<uint8_t> bytes(script.begin() + 2, script.begin() + 2 + static_cast<std::ptrdiff_t>(length));
        script = script.subspan(2 + length);
        switch (what % 4) {
            case 0:
                if (!bytes.empty()) stranger.Send(SealedMessage{(what & 4) != 0, bytes});
                break;
            case 1:
                stranger.SendBytes(bytes);
                break;
            case 2:
                if (const std::optional<NetMessage> m = DecodeMessage(bytes)) stranger.Send(*m);
                break;
            case 3:
                Look(wire, host, 1 + what / 4);
                break;
        }
        Look(wire, host, 1);
    }
    Look(wire, host, 3500);
    if (host.Locked()) Fault("a stranger locked the link");
    if (host.HasPartner()) Fault("a stranger that never showed the code is still the host's caller");
    return 0;
}
