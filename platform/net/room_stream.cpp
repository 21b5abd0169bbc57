#include "platform/net/room_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

namespace spaceduel {

namespace {

// A piece not taken within this long goes again, with all after it.
constexpr int64_t kSendAgainAfterMs = 500;
// Pieces sent at one look: about what the server keeps in its queue.
constexpr int kPiecesPerPump = 16;

}  // namespace

RoomStreamSender::RoomStreamSender(size_t limit)
    : limit_(std::max(limit, sizeof RecordingCopy::kFullLine)), bytes_(new char[limit_]) {}

// The lines come whole; the last one that fits leaves room for the line
// that says the stream is full.
void RoomStreamSender::Wrote(const char* bytes, size_t length) {
    if (full_.load(std::memory_order_relaxed)) return;
    const size_t size = size_.load(std::memory_order_relaxed);
    constexpr size_t kFullLength = sizeof RecordingCopy::kFullLine - 1;
    if (size + length + kFullLength > limit_) {
        std::memcpy(bytes_.get() + size, RecordingCopy::kFullLine, kFullLength);
        full_.store(true, std::memory_order_release);
        size_.store(size + kFullLength, std::memory_order_release);
        return;
    }
    std::memcpy(bytes_.get() + size, bytes, length);
    size_.store(size + length, std::memory_order_release);
}

void RoomStreamSender::Heard(const RoomMessage& message) {
    if (const auto* recorded = std::get_if<RecordedReply>(&message)) {
        size_t taken = taken_.load(std::memory_order_relaxed);
        while (recorded->size > taken &&
               !taken_.compare_exchange_weak(taken, recorded->size, std::memory_order_release)) {
        }
    } else if (const auto* refused = std::get_if<RefusedReply>(&message);
               refused && refused->reason == RefusedReason::TooLong) {
        refused_.store(true, std::memory_order_release);
        full_.store(true, std::memory_order_release);
    }
}

void RoomStreamSender::Pump(RoomClient& client, int64_t nowMs) {
    Pump([&client](uint32_t offset, std::span<const uint8_t> piece) { client.Record(offset, piece); }, nowMs);
}

void RoomStreamSender::Pump(const StreamPieceSend& send, int64_t nowMs) {
    if (Full() && !toldFull_) {
        toldFull_ = true;
        std::fprintf(stderr, "spaceduel: the room's stream is full (%zu bytes): its watchers see the duel up to here\n",
                     Size());
    }
    if (refused_.load(std::memory_order_acquire)) return;
    const size_t size = std::min(Size(), limit_);
    const size_t taken = std::min(Taken(), size);
    if (taken != takenSeen_ || sent_ == taken) {
        takenSeen_ = taken;
        progressMs_ = nowMs;
    }
    if (sent_ > taken && nowMs - progressMs_ >= kSendAgainAfterMs) {
        sent_ = taken;
        progressMs_ = nowMs;
    }
    sent_ = std::max(sent_, taken);
    SendOn(send, size, kPiecesPerPump);
}

// Pieces that went and were not taken may have gone down a line that
// dropped since: they go again, and the server keeps each byte once.
void RoomStreamSender::SendRest(const StreamPieceSend& send) {
    if (refused_.load(std::memory_order_acquire)) return;
    const size_t size = std::min(Size(), limit_);
    sent_ = std::min(Taken(), size);
    SendOn(send, size, std::numeric_limits<int>::max());
}

void RoomStreamSender::SendOn(const StreamPieceSend& send, size_t size, int most) {
    for (int piece = 0; piece < most && sent_ < size; ++piece) {
        const size_t n = std::min(size - sent_, kMaxPayloadBytes);
        send(static_cast<uint32_t>(sent_), std::span(reinterpret_cast<const uint8_t*>(bytes_.get() + sent_), n));
        sent_ += n;
    }
}

}  // namespace spaceduel
