#include "platform/net/room_watcher.h"

#include <chrono>
#include <utility>

namespace spaceduel {

namespace {

// A read goes at least this often: it keeps the watcher's place, and asks
// again for what was lost on the way.
constexpr int64_t kReadEveryMs = 250;
// A server silent this long has gone (it keeps a silent watcher as long).
constexpr int64_t kServerSilentMs = 20000;
constexpr int kAnswerTimeoutMs = 5000;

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
            error = "cannot watch room " + CodeText(code) + ": " + RefusedText(*client->Refusal());
        } else if (client->Elsewhere()) {
            error = "room " + CodeText(code) + " is kept by " + *client->Elsewhere();
        } else {
            error = "no answer from the room server " + host;
        }
        return nullptr;
    }
    return std::unique_ptr<RoomWatcher>(new RoomWatcher(std::move(client), CodeText(code)));
}

RoomWatcher::RoomWatcher(std::unique_ptr<RoomClient> client, std::string room)
    : client_(std::move(client)), room_(std::move(room)) {}

RoomWatcher::~RoomWatcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void RoomWatcher::Start(RoomWatcherSink sink) {
    sink_ = std::move(sink);
    thread_ = std::thread([this] { Run(); });
}

void RoomWatcher::Take(const RoomMessage& m) {
    if (const auto* piece = std::get_if<StreamReply>(&m)) {
        heardMs_ = NowMs();
        total_ = std::max(total_, piece->total);
        // Only the piece that follows on is taken; a later one is asked for
        // again once the gap is read.
        if (piece->offset <= have_ && piece->offset + piece->bytes.size() > have_) {
            const size_t skip = have_ - piece->offset;
            sink_.bytes(std::span(piece->bytes).subspan(skip));
            have_ = piece->offset + static_cast<uint32_t>(piece->bytes.size());
        }
    } else if (const auto* gone = std::get_if<GoneReply>(&m)) {
        heardMs_ = NowMs();
        if (gone->seat == 0) hostGone_ = true;
    } else if (std::holds_alternative<RefusedReply>(m)) {
        // The watcher's token is no more: the room ended.
        cutWhy_ = "room " + room_ + " has ended";
    }
}

void RoomWatcher::Run() {
    heardMs_ = NowMs();
    int64_t readMs = 0;
    uint32_t askedFrom = UINT32_MAX;
    while (!stop_ && cutWhy_.empty()) {
        const int64_t now = NowMs();
        // Ask at once for the rest of what the server holds; else now and
        // then, to stay, or to have again what was lost.
        if ((total_ > have_ && askedFrom != have_) || now - readMs >= kReadEveryMs) {
            client_->Read(have_);
            askedFrom = have_;
            readMs = now;
        }
        for (const RoomMessage& m : client_->Service(20)) Take(m);
        client_->TakeDirect();  // nobody but the server speaks to a watcher
        if (hostGone_ && have_ >= total_) cutWhy_ = "the host has left room " + room_;
        if (NowMs() - heardMs_ > kServerSilentMs) cutWhy_ = "the room server has gone silent";
    }
    if (!cutWhy_.empty()) sink_.cut(cutWhy_);
}

}  // namespace spaceduel
