#include "platform/net/relay_link.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "platform/net/room_stream.h"

namespace spaceduel {

namespace {

constexpr int64_t kNsPerMs = 1000000;
// The server loses a seat it has not heard from for 20 s.
constexpr int64_t kStayEveryNs = 1000 * kNsPerMs;
// After this many bad messages, one more line says so only every so many.
constexpr int64_t kBadMessageLines = 3;
// The server answers every stay: three unanswered, and the line is dead.
constexpr int kMostUnansweredStays = 3;
// As long as the server keeps a seat it does not hear.
constexpr int64_t kSeatKeptNs = 20000 * kNsPerMs;
// Pieces taken before this side says so without a piece of its own.
constexpr uint32_t kTakenUntold = 32;

constexpr uint8_t kMorePieces = 1;
constexpr uint8_t kOnlyTaken = 2;
constexpr uint8_t kSendAgain = 4;

void PutNumber(std::vector<uint8_t>& out, uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

uint32_t NumberAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t{bytes[at + i]} << (8 * i);
    return n;
}

// How far `a` is past `b`, the numbers going round.
int32_t Past(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
// The watchers' stream goes this often, as a window's seat sends it.
constexpr int64_t kPumpEveryNs = 50 * kNsPerMs;

}  // namespace

RelayLink::RelayLink(RoomChannel& channel, uint32_t build) : channel_(&channel), build_(build) {}

void RelayLink::MakeRoom() {
    if (asked_) return;
    asked_ = true;
    host_ = true;
    SendToServer(MakeRoomRequest{});
}

void RelayLink::JoinRoom(const RoomCode& code) {
    if (asked_) return;
    asked_ = true;
    host_ = false;
    code_ = code;
    SendToServer(JoinRoomRequest{code});
}

void RelayLink::MoveSeat(bool host, const RoomCode& code, const RoomToken& token) {
    if (asked_) return;
    asked_ = true;
    host_ = host;
    code_ = code;
    token_ = token;
    lastStayNs_ = NowNs();
    SendToServer(StayRequest{token, std::nullopt});
}

void RelayLink::SendToServer(const RoomMessage& message) {
    if (closed_ || dropped_) return;
    const std::vector<uint8_t> bytes = EncodeRoomMessage(message);
    channel_->Send(bytes);
}

void RelayLink::Resume(RoomChannel& channel) {
    if (!dropped_ || lost_ || closed_) return;
    channel_ = &channel;
    dropped_ = false;
    unansweredStays_ = 0;
    lastStayNs_ = NowNs();
    SendToServer(StayRequest{*token_, std::nullopt});
    SendAgain();
}

void RelayLink::Drop() {
    dropped_ = true;
    Notice("the line to the room server dropped: coming back");
}

void RelayLink::Notice(const std::string& line) { notices_.push_back(line); }

std::vector<std::string> RelayLink::TakeNotices() { return std::exchange(notices_, {}); }

void RelayLink::Lose(const std::string& reason) {
    if (gone_) return;
    gone_ = true;
    partner_ = false;
    goneReason_ = reason;
}

void RelayLink::Service(int) {
    // Never waits: the platform's own waits hand the thread to whoever
    // brings the connection's messages (the browser's event loop).
    const int64_t now = NowNs();
    if (!dropped_) {
        for (const std::vector<uint8_t>& bytes : channel_->Take()) {
            heardServerNs_ = now;
            unansweredStays_ = 0;
            const std::optional<RoomMessage> message = DecodeRoomMessage(bytes);
            if (!message) {
                Notice("dropped a bad message from the room server");
                continue;
            }
            if (sender_ != nullptr) sender_->Heard(*message);
            Take(*message);
        }
    }
    // Met, the seat may come back on a new connection, for the duel or for
    // its stream's last lines; before, nothing would wait for it.
    const bool mayReturn = met_ && token_ && !lost_ && (!gone_ || sender_ != nullptr);
    if (!closed_ && !dropped_ && (channel_->Closed() || unansweredStays_ >= kMostUnansweredStays)) {
        if (mayReturn) {
            if (!channel_->Closed()) channel_->Close();
            Drop();
        } else {
            closed_ = true;
            lost_ = true;
            Lose(channel_->Closed() ? channel_->Failure() : "the room server does not answer");
        }
    }
    if (dropped_ && !lost_ && now - heardServerNs_ > kSeatKeptNs) {
        lost_ = true;
        Lose("the line to the room server did not come back");
    }
    if (token_ && !closed_ && !dropped_ && now - lastStayNs_ >= kStayEveryNs) {
        lastStayNs_ = now;
        ++unansweredStays_;
        SendToServer(StayRequest{*token_, std::nullopt});
        if (taken_ != toldTaken_) SendNumbered(kOnlyTaken, nextNumber_, {});
    }
    if (sender_ != nullptr && token_ && !closed_ && !dropped_ && now >= nextPumpNs_) {
        nextPumpNs_ = now + kPumpEveryNs;
        sender_->Pump([this](uint32_t offset, std::span<const uint8_t> piece) { SendStreamPiece(offset, piece); },
                      now / kNsPerMs);
    }
}

void RelayLink::SendStreamPiece(uint32_t offset, std::span<const uint8_t> piece) {
    SendToServer(RecordRequest{*token_, offset, {piece.begin(), piece.end()}});
}

void RelayLink::Take(const RoomMessage& message) {
    std::visit(
        [this](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, RoomMadeReply>) {
                if (!host_ || token_) return;
                code_ = m.code;
                token_ = m.token;
                lastStayNs_ = NowNs();
            } else if constexpr (std::is_same_v<T, JoinedReply>) {
                if (host_ || token_) return;
                token_ = m.token;
                lastStayNs_ = NowNs();
            } else if constexpr (std::is_same_v<T, MetReply>) {
                if (!token_) return;
                if (met_) {
                    // The other seat has moved (a window host to its
                    // WebSocket, a page back on a new line): what went to
                    // where it was may not have reached it.
                    const bool moved = !(m.other == other_);
                    other_ = m.other;
                    if (moved && !gone_) SendAgain();
                    return;
                }
                met_ = true;
                other_ = m.other;
                if (!host_ && !gone_) {
                    partner_ = true;
                    lastHeard_ = NowNs();
                    Send(HelloMessage{kNetMagic, kNetProtocol, build_});
                }
            } else if constexpr (std::is_same_v<T, RelayedReply>) {
                if (met_ && !leaving_) TakePiece(m.payload);
            } else if constexpr (std::is_same_v<T, GoneReply>) {
                if (!token_ || m.seat == (host_ ? 0 : 1)) return;
                ForgetPieces();
                if (partner_ || !host_) Lose("the other machine has left");
                else Notice("the other player left the room before the game: make a new room");
            } else if constexpr (std::is_same_v<T, RefusedReply>) {
                if (!token_) {
                    lost_ = true;
                    Lose(std::string("the room server refused: ") + RefusedText(m.reason));
                } else if (m.reason == RefusedReason::NotYours) {
                    lost_ = true;
                    Lose("the room server no longer keeps this seat");
                }
            } else if constexpr (std::is_same_v<T, ElsewhereReply>) {
                if (token_) return;
                lost_ = true;
                Lose("the room is kept by another server: " + m.server);
            }
            // A wait, a proof of a new address (a WebSocket needs none) and
            // the watchers' messages say nothing to a seat here.
        },
        message);
}

void RelayLink::TakePiece(const std::vector<uint8_t>& payload) {
    if (payload.size() < kPieceHeaderBytes) {
        ++badMessages_;
        return;
    }
    const uint8_t flags = payload[0];
    const uint32_t number = NumberAt(payload, 1);
    const uint32_t taken = NumberAt(payload, 5);
    Taken(taken);
    // Asked once for each count taken, as this link asks: no more.
    if ((flags & kSendAgain) && resentFor_ != taken) {
        resentFor_ = taken;
        SendAgain();
    }
    if (flags & kOnlyTaken) return;
    if (Past(number, taken_) < 0) return;  // had before
    if (Past(number, taken_) > 0) {
        // Some went missing on the way: the other side sends them again, once asked.
        if (askedAgainAt_ != taken_) {
            askedAgainAt_ = taken_;
            SendNumbered(kOnlyTaken | kSendAgain, nextNumber_, {});
        }
        return;
    }
    ++taken_;
    if (taken_ - toldTaken_ >= kTakenUntold) SendNumbered(kOnlyTaken, nextNumber_, {});
    const bool more = (flags & kMorePieces) != 0;
    if (!overlong_) {
        if (assembling_.size() + payload.size() - kPieceHeaderBytes > kMaxPacketBytes) {
            overlong_ = true;
            assembling_.clear();
        } else {
            assembling_.insert(assembling_.end(), payload.begin() + kPieceHeaderBytes, payload.end());
        }
    }
    if (more) return;
    std::vector<uint8_t> whole = std::exchange(assembling_, {});
    if (std::exchange(overlong_, false)) whole.clear();  // no message of the duel is that long: a bad one
    Received(whole);
}

void RelayLink::Received(const std::vector<uint8_t>& bytes) {
    const std::optional<NetMessage> message = DecodeMessage(bytes);
    if (!partner_) {
        // The host's partner is the guest whose first word is a hello of
        // this game and version.
        if (!host_ || gone_ || refused_) return;
        const HelloMessage* hello = message ? std::get_if<HelloMessage>(&*message) : nullptr;
        if (hello == nullptr || hello->magic != kNetMagic) {
            Refuse(RefuseReason::Stranger, "refused a caller that does not speak spaceduel");
            return;
        }
        if (hello->protocol != kNetProtocol || hello->build != build_) {
            Refuse(RefuseReason::Version, "refused a caller running another version of spaceduel");
            return;
        }
        partner_ = true;
    }
    if (!message) {
        ++badMessages_;
        if (badMessages_ <= kBadMessageLines || badMessages_ % 1000 == 0)
            Notice("dropped a bad message from the other machine (" + std::to_string(badMessages_) + " so far)");
        return;
    }
    lastHeard_ = NowNs();
    // A refusal is the host's first and only word to a guest: later on, it
    // is no one's.
    const RefuseMessage* refusal = std::get_if<RefuseMessage>(&*message);
    if (refusal != nullptr && !host_ && !heardPartner_) {
        Lose(RefuseText(refusal->reason));
        return;
    }
    heardPartner_ = true;
    inbox_.push_back(*message);
}

void RelayLink::Refuse(RefuseReason reason, const std::string& notice) {
    Relay(EncodeMessage(RefuseMessage{reason}));
    refused_ = true;
    Notice(notice);
}

std::optional<NetMessage> RelayLink::Next() {
    if (inbox_.empty()) return std::nullopt;
    NetMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    return m;
}

void RelayLink::Send(const NetMessage& message) {
    if (partner_) Relay(EncodeMessage(message));
}

void RelayLink::Relay(const std::vector<uint8_t>& bytes) {
    if (!token_) return;
    size_t at = 0;
    do {
        const size_t n = std::min(kPieceBytes, bytes.size() - at);
        std::vector<uint8_t> piece;
        piece.reserve(n + 1);
        piece.push_back(at + n < bytes.size() ? kMorePieces : 0);
        piece.insert(piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        SendPiece(std::move(piece));
        at += n;
    } while (at < bytes.size());
}

void RelayLink::SendPiece(std::vector<uint8_t> piece) {
    if (gone_) return;
    untakenBytes_ += piece.size();
    if (untakenBytes_ > kMostUntakenBytes) {
        Lose("the other machine has taken nothing for too long");
        return;
    }
    const uint32_t number = nextNumber_++;
    SendNumbered(piece[0], number, std::span(piece).subspan(1));
    untaken_.push_back({number, std::move(piece)});
}

void RelayLink::SendNumbered(uint8_t flags, uint32_t number, std::span<const uint8_t> body) {
    if (closed_ || dropped_) return;  // kept, for when the line is back
    RelayRequest request{*token_, {}};
    request.payload.reserve(kPieceHeaderBytes + body.size());
    request.payload.push_back(flags);
    PutNumber(request.payload, number);
    PutNumber(request.payload, taken_);
    request.payload.insert(request.payload.end(), body.begin(), body.end());
    toldTaken_ = taken_;
    SendToServer(request);
}

void RelayLink::Taken(uint32_t count) {
    while (!untaken_.empty() && Past(count, untaken_.front().number) > 0) {
        untakenBytes_ -= untaken_.front().bytes.size();
        untaken_.pop_front();
    }
}

void RelayLink::SendAgain() {
    if (!token_) return;
    for (const Piece& p : untaken_) SendNumbered(p.bytes[0], p.number, std::span(p.bytes).subspan(1));
}

void RelayLink::ForgetPieces() {
    // Whoever sits there next starts afresh.
    untaken_.clear();
    untakenBytes_ = 0;
    nextNumber_ = taken_ = toldTaken_ = 0;
    askedAgainAt_.reset();
    resentFor_.reset();
    assembling_.clear();
    overlong_ = false;
}

void RelayLink::ForgetPartner() {
    partner_ = false;
    inbox_.clear();
    if (lost_) return;  // nobody can come any more
    gone_ = false;
    goneReason_.clear();
}

void RelayLink::LeaveNow() {
    // The connection is ordered: the stream's pieces reach the server
    // before the goodbye.
    if (sender_ != nullptr && token_ && !closed_ && !dropped_)
        sender_->SendRest([this](uint32_t offset, std::span<const uint8_t> piece) { SendStreamPiece(offset, piece); });
    sender_ = nullptr;
    Close();
}

void RelayLink::Close() {
    partner_ = false;
    if (sender_ != nullptr) {
        leaving_ = true;
        return;
    }
    // The connection is ordered: the goodbye reaches the server after
    // everything sent before it, and the server tells the other seat.
    if (token_ && !closed_) SendToServer(ByeRequest{*token_});
    closed_ = true;
    channel_->Close();
}

}  // namespace spaceduel
