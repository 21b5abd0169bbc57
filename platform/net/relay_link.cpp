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
// The watchers' stream goes this often, as a window's seat sends it.
constexpr int64_t kPumpEveryNs = 50 * kNsPerMs;

}  // namespace

RelayLink::RelayLink(RoomChannel& channel, uint32_t build) : channel_(channel), build_(build) {}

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
    if (closed_) return;
    const std::vector<uint8_t> bytes = EncodeRoomMessage(message);
    channel_.Send(bytes);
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
    for (const std::vector<uint8_t>& bytes : channel_.Take()) {
        const std::optional<RoomMessage> message = DecodeRoomMessage(bytes);
        if (!message) {
            Notice("dropped a bad message from the room server");
            continue;
        }
        if (sender_ != nullptr) sender_->Heard(*message);
        Take(*message);
    }
    if (channel_.Closed() && !closed_) {
        closed_ = true;
        lost_ = true;
        Lose(channel_.Failure());
    }
    const int64_t now = NowNs();
    if (token_ && !closed_ && now - lastStayNs_ >= kStayEveryNs) {
        lastStayNs_ = now;
        SendToServer(StayRequest{*token_, std::nullopt});
    }
    if (sender_ != nullptr && token_ && !closed_ && now >= nextPumpNs_) {
        nextPumpNs_ = now + kPumpEveryNs;
        sender_->Pump(
            [this](uint32_t offset, std::span<const uint8_t> piece) {
                SendToServer(RecordRequest{*token_, offset, {piece.begin(), piece.end()}});
            },
            now / kNsPerMs);
    }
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
                    // The host has moved: a hello it has not answered went
                    // to where it was.
                    const bool moved = !(m.other == other_);
                    other_ = m.other;
                    if (moved && !host_ && partner_ && !heardPartner_ && !gone_)
                        Send(HelloMessage{kNetMagic, kNetProtocol, build_});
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
    if (payload.empty()) {
        ++badMessages_;
        return;
    }
    const bool more = payload[0] != 0;
    if (!overlong_) {
        if (assembling_.size() + payload.size() - 1 > kMaxPacketBytes) {
            overlong_ = true;
            assembling_.clear();
        } else {
            assembling_.insert(assembling_.end(), payload.begin() + 1, payload.end());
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
        RelayRequest piece{*token_, {}};
        piece.payload.reserve(n + 1);
        piece.payload.push_back(at + n < bytes.size() ? 1 : 0);
        piece.payload.insert(piece.payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        SendToServer(piece);
        at += n;
    } while (at < bytes.size());
}

void RelayLink::ForgetPartner() {
    partner_ = false;
    inbox_.clear();
    if (lost_) return;  // nobody can come any more
    gone_ = false;
    goneReason_.clear();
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
    channel_.Close();
}

}  // namespace spaceduel
