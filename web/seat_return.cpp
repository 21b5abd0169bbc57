#include "web/seat_return.h"

#include <emscripten.h>

#include <cstdio>
#include <utility>

namespace spaceduel {

namespace {

// A server that is back answers the next try; the seat is kept 20 s.
constexpr double kTryEveryMs = 1000;

}  // namespace

SeatReturn::SeatReturn(std::string url, std::unique_ptr<WebSocketChannel> first)
    : url_(std::move(url)), channel_(std::move(first)) {}

void SeatReturn::Look(RelayLink& relay) {
    if (!relay.Dropped()) return;
    const double now = emscripten_get_now();
    if (now < nextTryMs_) return;
    nextTryMs_ = now + kTryEveryMs;
    std::string error;
    std::unique_ptr<WebSocketChannel> fresh = WebSocketChannel::Open(url_, error);
    if (!fresh) {
        std::fprintf(stderr, "spaceduel: %s\n", error.c_str());
        return;
    }
    // What is sent before it opens goes once it does; a try that fails
    // drops the link again, for the next one.
    relay.Resume(*fresh);
    channel_ = std::move(fresh);
}

}  // namespace spaceduel
