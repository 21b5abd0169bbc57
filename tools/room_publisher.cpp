/*
 * Publishes a recorder's lines to a room for watchers. Open connects and makes the room, and must
 * succeed before Start, whose thread uses the client unchecked. That thread then does all the
 * client's work until Stop drains the sender and joins it. The sender is shared: the recorder is
 * pointed at it, the thread pumps it and Stop polls it.
 */
#include "tools/room_publisher.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/net/room_client.h"
#include "platform/net/room_stream.h"

namespace spaceduel {

namespace {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct RoomPublisher::State {
    std::unique_ptr<RoomClient> client;
    RoomStreamSender sender;
    std::thread thread;
    std::atomic<bool> stop{false};
};

RoomPublisher::RoomPublisher() : state_(std::make_unique<State>()) {}

// Joins without draining or saying Bye, as a joinable std::thread destroyed would terminate the
// program.
RoomPublisher::~RoomPublisher() {
    state_->stop = true;
    if (state_->thread.joinable()) state_->thread.join();
}

bool RoomPublisher::Open(const std::string& where, std::string& error) {
    // The last colon splits, so "::1:9000" gives "::1" and 9000; with no colon the port is 0 and
    // refused.
    const size_t colon = where.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(where.c_str() + colon + 1);
    if (port < 1 || port > 65535) {
        error = "--publish needs HOST:PORT";
        return false;
    }
    state_->client = RoomClient::Open(where.substr(0, colon), static_cast<uint16_t>(port), error);
    if (!state_->client) return false;
    if (!state_->client->MakeRoom(5000)) {
        error = "the room server made no room";
        return false;
    }
    std::cerr << "spaceduel-net-side: the watchers' room is " << CodeText(*state_->client->Code()) << std::endl;
    return true;
}

void RoomPublisher::Start(Recorder& copy) {
    copy.CopyTo(&state_->sender);
    State& s = *state_;
    s.thread = std::thread([&s] {
        int64_t stayed = 0;
        while (!s.stop) {
            for (const RoomMessage& m : s.client->Service(20)) s.sender.Heard(m);
            const int64_t now = SteadyMs();
            // After a Stay at 5000 ms, the next waits until at least 6000.
            if (now - stayed >= 1000) {
                s.client->Stay();
                stayed = now;
            }
            s.sender.Pump(*s.client, now);
        }
    });
}

void RoomPublisher::Stop() {
    State& s = *state_;
    // Never started or already stopped: a second call does nothing.
    if (!s.thread.joinable()) return;
    for (const int64_t until = SteadyMs() + 5000; !s.sender.AllTaken() && SteadyMs() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s.stop = true;
    // Joined before Bye, so two threads never use the client at once.
    s.thread.join();
    s.client->Bye();
}

}  // namespace spaceduel
