#include "platform/net/room_stream_reader.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace spaceduel {

namespace {

// A read goes at least this often: it keeps the watcher's place, and asks
// again for what was lost on the way.
constexpr int64_t kReadEveryMs = 250;
// A server silent this long has gone (it keeps a silent watcher as long).
constexpr int64_t kServerSilentMs = 20000;

}  // namespace

std::string CannotWatchText(const std::string& room, RefusedReason why) {
    return "cannot watch room " + room + ": " + RefusedText(why);
}

std::string WatchedElsewhereText(const std::string& room, const std::string& server) {
    return "room " + room + " is kept by " + server;
}

RoomStreamReader::RoomStreamReader(std::string room, int64_t nowMs) : room_(std::move(room)), heardMs_(nowMs) {}

std::optional<uint32_t> RoomStreamReader::ReadDue(int64_t nowMs) {
    if (!cutWhy_.empty()) return std::nullopt;
    if ((total_ > have_ && askedFrom_ != have_) || nowMs - readMs_ >= kReadEveryMs) {
        askedFrom_ = have_;
        readMs_ = nowMs;
        return have_;
    }
    return std::nullopt;
}

void RoomStreamReader::Take(const RoomMessage& message, int64_t nowMs,
                            const std::function<void(std::span<const uint8_t>)>& bytes) {
    if (!cutWhy_.empty()) return;
    if (const auto* piece = std::get_if<StreamReply>(&message)) {
        heardMs_ = nowMs;
        total_ = std::max(total_, piece->total);
        // Only the piece that follows on is taken; a later one is asked for
        // again once the gap is read.
        if (piece->offset <= have_ && piece->offset + piece->bytes.size() > have_) {
            const size_t skip = have_ - piece->offset;
            bytes(std::span(piece->bytes).subspan(skip));
            have_ = piece->offset + static_cast<uint32_t>(piece->bytes.size());
        }
    } else if (const auto* gone = std::get_if<GoneReply>(&message)) {
        heardMs_ = nowMs;
        if (gone->seat == 0) hostGone_ = true;
    } else if (std::holds_alternative<RefusedReply>(message)) {
        // The watcher's token is no more: the room ended.
        cutWhy_ = "room " + room_ + " has ended";
    }
}

const std::string& RoomStreamReader::CutWhy(int64_t nowMs) {
    if (cutWhy_.empty() && hostGone_ && have_ >= total_) cutWhy_ = "the host has left room " + room_;
    if (cutWhy_.empty() && nowMs - heardMs_ > kServerSilentMs) cutWhy_ = "the room server has gone silent";
    return cutWhy_;
}

}  // namespace spaceduel
