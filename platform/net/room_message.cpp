#include "platform/net/room_message.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace spaceduel {

namespace {

// The type byte: requests count up from 0x01, replies from 0x81, in the
// order of the variant.
constexpr size_t kFirstReply = 8;
uint8_t TypeByte(size_t index) {
    return static_cast<uint8_t>(index < kFirstReply ? 0x01 + index : 0x81 + (index - kFirstReply));
}
std::optional<size_t> IndexOf(uint8_t type) {
    if (type >= 0x01 && type < 0x01 + kFirstReply) return type - 0x01;
    const size_t replies = std::variant_size_v<RoomMessage> - kFirstReply;
    if (type >= 0x81 && type < 0x81 + replies) return kFirstReply + (type - 0x81);
    return std::nullopt;
}

class Writer {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    template <size_t N, typename T>
    void Fixed(const std::array<T, N>& a) {
        for (T c : a) U8(static_cast<uint8_t>(c));
    }
    void Rest(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void PadTo(size_t size) {
        if (bytes_.size() < size) bytes_.resize(size, 0);
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}
    bool U8(uint8_t& v) {
        if (Left() < 1) return false;
        v = bytes_[at_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    template <size_t N, typename T>
    bool Fixed(std::array<T, N>& a) {
        if (Left() < N) return false;
        for (size_t i = 0; i < N; ++i) a[i] = static_cast<T>(bytes_[at_ + i]);
        at_ += N;
        return true;
    }
    // The rest as a payload of 1 to `most` bytes.
    bool Payload(std::vector<uint8_t>& out, size_t most) {
        if (Left() < 1 || Left() > most) return false;
        out.assign(bytes_.begin() + at_, bytes_.end());
        at_ = bytes_.size();
        return true;
    }
    // A padded request: exactly kRequestBytes in all, the padding zero.
    bool Padding() {
        if (bytes_.size() != kRequestBytes) return false;
        const bool zero = std::all_of(bytes_.begin() + at_, bytes_.end(), [](uint8_t b) { return b == 0; });
        at_ = bytes_.size();
        return zero;
    }
    size_t Left() const { return bytes_.size() - at_; }
    bool Done() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 1;
};

bool ValidCode(const RoomCode& code) {
    return std::all_of(code.begin(), code.end(),
                       [](char c) { return c != '\0' && std::strchr(kRoomCodeAlphabet, c) != nullptr; });
}

}  // namespace

std::optional<RoomCode> ParseRoomCode(const std::string& typed) {
    RoomCode code{};
    size_t n = 0;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (n == kRoomCodeLength) return std::nullopt;
        code[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (n != kRoomCodeLength || !ValidCode(code)) return std::nullopt;
    return code;
}

std::string CodeText(const RoomCode& code) { return std::string(code.begin(), code.end()); }

std::vector<uint8_t> EncodeRoomMessage(const RoomMessage& message) {
    Writer w;
    w.U8(TypeByte(message.index()));
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, MakeRoomRequest>) {
                w.PadTo(kRequestBytes);
            } else if constexpr (std::is_same_v<T, JoinRoomRequest> || std::is_same_v<T, WatchRoomRequest>) {
                w.Fixed(m.code);
                w.PadTo(kRequestBytes);
            } else if constexpr (std::is_same_v<T, StayRequest>) {
                w.Fixed(m.token);
                if (m.proof) w.Fixed(*m.proof);
            } else if constexpr (std::is_same_v<T, RelayRequest>) {
                w.Fixed(m.token);
                w.Rest(m.payload);
            } else if constexpr (std::is_same_v<T, RecordRequest>) {
                w.Fixed(m.token);
                w.U32(m.offset);
                w.Rest(m.payload);
            } else if constexpr (std::is_same_v<T, ReadRequest>) {
                w.Fixed(m.token);
                w.U32(m.offset);
            } else if constexpr (std::is_same_v<T, ByeRequest>) {
                w.Fixed(m.token);
            } else if constexpr (std::is_same_v<T, RoomMadeReply>) {
                w.Fixed(m.code);
                w.Fixed(m.token);
            } else if constexpr (std::is_same_v<T, JoinedReply> || std::is_same_v<T, WatchingReply>) {
                w.Fixed(m.token);
            } else if constexpr (std::is_same_v<T, MetReply>) {
                w.U8(m.seat);
                w.U8(static_cast<uint8_t>(m.other.transport));
                w.Fixed(m.other.ip);
                w.U16(m.other.port);
            } else if constexpr (std::is_same_v<T, WaitingReply>) {
                w.U8(m.seat);
            } else if constexpr (std::is_same_v<T, ProveAddressReply>) {
                w.Fixed(m.proof);
            } else if constexpr (std::is_same_v<T, RelayedReply>) {
                w.Rest(m.payload);
            } else if constexpr (std::is_same_v<T, RecordedReply>) {
                w.U32(m.size);
            } else if constexpr (std::is_same_v<T, StreamReply>) {
                w.U32(m.offset);
                w.U32(m.total);
                w.Rest(m.bytes);
            } else if constexpr (std::is_same_v<T, GoneReply>) {
                w.U8(m.seat);
            } else if constexpr (std::is_same_v<T, ElsewhereReply>) {
                const size_t n = std::min(m.server.size(), kMaxServerNameBytes);
                w.U8(static_cast<uint8_t>(n));
                w.Rest({reinterpret_cast<const uint8_t*>(m.server.data()), n});
            } else if constexpr (std::is_same_v<T, RefusedReply>) {
                w.U8(static_cast<uint8_t>(m.reason));
            }
        },
        message);
    return w.Take();
}

std::optional<RoomMessage> DecodeRoomMessage(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxRoomMessageBytes) return std::nullopt;
    const std::optional<size_t> index = IndexOf(bytes[0]);
    if (!index) return std::nullopt;
    Reader r(bytes);
    std::optional<RoomMessage> out;
    bool ok = false;
    switch (*index) {
        case 0: ok = r.Padding(), out = MakeRoomRequest{}; break;
        case 1: {
            JoinRoomRequest m;
            ok = r.Fixed(m.code) && ValidCode(m.code) && r.Padding();
            out = m;
            break;
        }
        case 2: {
            WatchRoomRequest m;
            ok = r.Fixed(m.code) && ValidCode(m.code) && r.Padding();
            out = m;
            break;
        }
        case 3: {
            StayRequest m;
            ok = r.Fixed(m.token);
            if (ok && !r.Done()) {
                AddressProof p{};
                ok = r.Fixed(p);
                m.proof = p;
            }
            out = m;
            break;
        }
        case 4: {
            RelayRequest m;
            ok = r.Fixed(m.token) && r.Payload(m.payload, kMaxPayloadBytes);
            out = std::move(m);
            break;
        }
        case 5: {
            RecordRequest m;
            ok = r.Fixed(m.token) && r.U32(m.offset) && r.Payload(m.payload, kMaxPayloadBytes);
            out = std::move(m);
            break;
        }
        case 6: {
            ReadRequest m;
            ok = r.Fixed(m.token) && r.U32(m.offset);
            out = m;
            break;
        }
        case 7: {
            ByeRequest m;
            ok = r.Fixed(m.token);
            out = m;
            break;
        }
        case 8: {
            RoomMadeReply m;
            ok = r.Fixed(m.code) && ValidCode(m.code) && r.Fixed(m.token);
            out = m;
            break;
        }
        case 9: {
            JoinedReply m;
            ok = r.Fixed(m.token);
            out = m;
            break;
        }
        case 10: {
            WatchingReply m;
            ok = r.Fixed(m.token);
            out = m;
            break;
        }
        case 11: {
            MetReply m;
            uint8_t transport = 0;
            ok = r.U8(m.seat) && m.seat < 2 && r.U8(transport) && transport <= 1 && r.Fixed(m.other.ip) &&
                 r.U16(m.other.port);
            m.other.transport = static_cast<Transport>(transport);
            out = m;
            break;
        }
        case 12: {
            WaitingReply m;
            ok = r.U8(m.seat) && m.seat < 2;
            out = m;
            break;
        }
        case 13: {
            ProveAddressReply m;
            ok = r.Fixed(m.proof);
            out = m;
            break;
        }
        case 14: {
            RelayedReply m;
            ok = r.Payload(m.payload, kMaxPayloadBytes);
            out = std::move(m);
            break;
        }
        case 15: {
            RecordedReply m;
            ok = r.U32(m.size);
            out = m;
            break;
        }
        case 16: {
            StreamReply m;
            ok = r.U32(m.offset) && r.U32(m.total) && m.offset <= m.total;
            if (ok && !r.Done()) ok = r.Payload(m.bytes, kMaxPayloadBytes);
            ok = ok && m.offset + m.bytes.size() <= m.total;
            out = std::move(m);
            break;
        }
        case 17: {
            GoneReply m;
            ok = r.U8(m.seat) && m.seat < 2;
            out = m;
            break;
        }
        case 18: {
            ElsewhereReply m;
            uint8_t n = 0;
            std::vector<uint8_t> name;
            ok = r.U8(n) && n >= 1 && n <= kMaxServerNameBytes && r.Left() == n && r.Payload(name, n);
            m.server.assign(name.begin(), name.end());
            ok = ok && std::all_of(m.server.begin(), m.server.end(), [](char c) { return c > ' ' && c < 127; });
            out = std::move(m);
            break;
        }
        case 19: {
            RefusedReply m;
            uint8_t reason = 0;
            ok = r.U8(reason) && reason >= 1 && reason <= 6;
            m.reason = static_cast<RefusedReason>(reason);
            out = m;
            break;
        }
    }
    if (!ok || !r.Done()) return std::nullopt;
    return out;
}

const char* RefusedText(RefusedReason reason) {
    switch (reason) {
        case RefusedReason::NoSuchRoom: return "no such room";
        case RefusedReason::RoomFull: return "the room is full";
        case RefusedReason::TooMany: return "too many requests";
        case RefusedReason::NotYours: return "not a seat of this room";
        case RefusedReason::TooLong: return "the room's stream is full";
        case RefusedReason::ServerFull: return "the server is full";
    }
    return "refused";
}

}  // namespace spaceduel
