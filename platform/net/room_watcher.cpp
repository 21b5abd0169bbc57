/*
 * A watch begins in Open, which blocks until the server agrees or a reason for failing is in
 * `error`. Start then hands the sink to a new thread, where Run alone drives the client and a
 * reader until a cut or the destructor's stop flag. Both sink functions are called on that thread.
 */
#include "platform/net/room_watcher.h"

#include <chrono>
#include <utility>

namespace spaceduel {

namespace {

constexpr int kAnswerTimeoutMs = 5000;

// Steady time, so setting the machine's clock cannot fake a silent server.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<RoomWatcher> RoomWatcher::Open(const std::string& host, uint16_t port, const RoomCode& code,
                                               std::string& error) {
    std::unique_ptr<RoomClient> client = RoomClient::Open(host, port, error);
    if (!client) return nullptr;
    if (!client->Watch(code, kAnswerTimeoutMs)) {
        if (client->Refusal()) {
            error = CannotWatchText(CodeText(code), *client->Refusal());
        } else if (client->Elsewhere()) {
            error = WatchedElsewhereText(CodeText(code), *client->Elsewhere());
        } else {
            error = "no answer from the room server " + host;
        }
        return nullptr;
    }
    // The constructor is private, out of std::make_unique's reach.
    return std::unique_ptr<RoomWatcher>(new RoomWatcher(std::move(client), CodeText(code)));
}

RoomWatcher::RoomWatcher(std::unique_ptr<RoomClient> client, std::string room)
    : client_(std::move(client)), room_(std::move(room)) {}

// Must not run from a sink function: the thread would join itself.
RoomWatcher::~RoomWatcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// Call once: assigning over a joinable std::thread terminates the program. The sink is stored
// first because Run uses it without a lock.
void RoomWatcher::Start(RoomWatcherSink sink) {
    sink_ = std::move(sink);
    thread_ = std::thread([this] { Run(); });
}

void RoomWatcher::Run() {
    RoomStreamReader reader(room_, NowMs());
    while (!stop_ && reader.CutWhy(NowMs()).empty()) {
        if (const std::optional<uint32_t> from = reader.ReadDue(NowMs())) client_->Read(*from);
        for (const RoomMessage& m : client_->Service(20)) reader.Take(m, NowMs(), sink_.bytes);
        client_->TakeDirect();  // nobody but the server speaks to a watcher
    }
    // A plain stop leaves the reason empty, so `cut` is not called.
    if (const std::string& why = reader.CutWhy(NowMs()); !why.empty()) sink_.cut(why);
}

}  // namespace spaceduel
