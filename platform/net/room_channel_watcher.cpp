/*
 * Runs a watcher's side of a room over a channel, with no waiting of its own. The constructor
 * sends the watch request, and each Service() call then feeds what arrived first to Asking(),
 * until a reply creates reader_, and from then on to the reader. A refusal or a cut is final: both
 * close the channel and turn later calls into no-ops.
 */
#include "platform/net/room_channel_watcher.h"

#include <variant>
#include <vector>

namespace spaceduel {

namespace {

// The server answers a watch at once; a server silent this long is not there.
constexpr int64_t kAnswerTimeoutMs = 10000;

int64_t NowMsOf(const RoomChannel& channel) { return channel.NowNs() / 1000000; }

}  // namespace

RoomChannelWatcher::RoomChannelWatcher(RoomChannel& channel, const RoomCode& code)
    : channel_(channel), room_(CodeText(code)), askedMs_(NowMsOf(channel)) {
    channel_.Send(EncodeRoomMessage(WatchRoomRequest{code}));
}

void RoomChannelWatcher::Asking(const RoomMessage& message, int64_t nowMs) {
    if (const auto* watching = std::get_if<WatchingReply>(&message)) {
        // Token and reader are set together, so Service() may dereference token_ whenever reader_
        // exists.
        token_ = watching->token;
        reader_.emplace(room_, nowMs);
    } else if (const auto* refused = std::get_if<RefusedReply>(&message)) {
        refusal_ = CannotWatchText(room_, refused->reason);
    } else if (const auto* elsewhere = std::get_if<ElsewhereReply>(&message)) {
        refusal_ = WatchedElsewhereText(room_, elsewhere->server);
    }
}

void RoomChannelWatcher::Service(const RoomStreamSink& sink) {
    if (refusal_ || cut_) return;
    const int64_t now = NowMsOf(channel_);
    for (const std::vector<uint8_t>& bytes : channel_.Take()) {
        const std::optional<RoomMessage> message = DecodeRoomMessage(bytes);
        if (!message) continue;  // nothing the server sends a watcher is worth a line
        // Tested per message, so stream messages behind the admitting reply in the same batch
        // already reach the reader.
        if (!reader_) {
            Asking(*message, now);
            if (refusal_) return channel_.Close();
        } else {
            reader_->Take(*message, now, sink.bytes);
        }
    }
    // Closed() is looked at only after Take(), so an answer that came just before the connection
    // ended still counts.
    if (!reader_) {
        if (channel_.Closed())
            refusal_ = channel_.Failure();
        else if (now - askedMs_ > kAnswerTimeoutMs)
            refusal_ = "no answer from the room server";
        if (refusal_) channel_.Close();
        return;
    }
    std::string why = reader_->CutWhy(now);
    if (why.empty() && channel_.Closed()) why = channel_.Failure();
    if (!why.empty()) {
        // Set before the sink is called, so the cut is reported once.
        cut_ = true;
        sink.cut(why);
        channel_.Close();
        return;
    }
    if (const std::optional<uint32_t> from = reader_->ReadDue(now))
        channel_.Send(EncodeRoomMessage(ReadRequest{*token_, *from}));
}

}  // namespace spaceduel
