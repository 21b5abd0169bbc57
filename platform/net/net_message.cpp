/*
 * Turns a network message into bytes and back. A packet is one type byte and then the message's
 * fields, low byte first and without padding, so both machines read it alike whatever their own
 * byte order. EncodeMessage picks the writer for the message held; DecodeMessage checks size and
 * type, has Decode read the fields and check their ranges, and then demands that every byte was
 * used. A new message needs a type byte, an Encoder overload and a case in Decode, the last two
 * naming the fields in the same order.
 */
#include "platform/net/net_message.h"

#include <type_traits>

namespace spaceduel {

namespace {

// The type byte of each message, in the order of NetMessage's alternatives.
enum class Type : uint8_t {
    // These numbers are the wire's format, so changing one breaks talk with machines that have the
    // old. Counting from 1 makes a zero byte no message, and DecodeMessage takes Hello and Sealed
    // as the ends of the range.
    Hello = 1,
    Welcome,
    Refuse,
    Ping,
    Input,
    Stream,
    Heartbeat,
    Hash,
    Diverged,
    Pause,
    Bye,
    Sealed
};

class Writer {
public:
    explicit Writer(Type type) { bytes_.push_back(static_cast<uint8_t>(type)); }
    template <typename T>
    void Put(T value) {
        // Unsigned fields make the shifts and the narrowing well defined, without a sign to carry
        // along.
        static_assert(std::is_unsigned_v<T>);
        // Low byte first: a uint16_t of 0x0102 goes out as 02, 01.
        for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Flag(bool value) { Put<uint8_t>(value ? 1 : 0); }
    // Moves the bytes out, so a Writer is good for one message.
    std::vector<uint8_t> Done() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads fields in order; once a read runs past the end every later read
// fails too, and the message is refused.
class Reader {
public:
    // Borrows the bytes, which must outlive the Reader.
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    template <typename T>
    bool Get(T& value) {
        static_assert(std::is_unsigned_v<T>);
        // `at_` does not pass the size, so the subtraction cannot wrap. A failed read leaves
        // `value` and the position as they were.
        if (!ok_ || bytes_.size() - at_ < sizeof(T)) return ok_ = false;
        value = 0;
        // Each byte is widened before the shift, since a shift of up to 56 bits would not fit an
        // int. The bytes 02, 01 give 0x02 | 0x0100 = 0x0102.
        for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes_[at_ + i]) << (8 * i));
        at_ += sizeof(T);
        return true;
    }
    bool Flag(bool& value) {
        uint8_t b = 0;
        // A byte such as 2 fails the whole message, so a flag has just one form for each value.
        if (!Get(b) || b > 1) return ok_ = false;
        value = b == 1;
        return true;
    }
    size_t Left() const { return bytes_.size() - at_; }
    // Every byte read, and none missing.
    bool Whole() const { return ok_ && at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// One overload for each kind of message. The order of the Put calls is the order on the wire and
// must match the Get calls in Decode.
struct Encoder {
    std::vector<uint8_t> operator()(const HelloMessage& m) const {
        Writer w(Type::Hello);
        w.Put(m.magic);
        w.Put(m.protocol);
        w.Put(m.build);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const WelcomeMessage& m) const {
        Writer w(Type::Welcome);
        w.Put(m.magic);
        w.Put(m.protocol);
        w.Put(m.build);
        w.Put(m.inputDelay);
        w.Put(m.startTime);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const RefuseMessage& m) const {
        Writer w(Type::Refuse);
        w.Put(static_cast<uint8_t>(m.reason));
        return w.Done();
    }
    std::vector<uint8_t> operator()(const PingMessage& m) const {
        Writer w(Type::Ping);
        w.Put(m.sequence);
        w.Put(m.sentNs);
        w.Flag(m.echo);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const InputMessage& m) const {
        Writer w(Type::Input);
        w.Put(m.key.count);
        // The bound of 2 keeps the loop within the codes whatever the count says; Decode refuses a
        // count that is not 1 or 2.
        for (uint8_t i = 0; i < m.key.count && i < 2; ++i) w.Put(m.key.code[i]);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const StreamMessage& m) const {
        Writer w(Type::Stream);
        w.Put(m.firstIndex);
        w.Put(m.completeTo);
        // The count travels in 16 bits, and Decode refuses more than kMaxKeysPerMessage, so
        // whoever builds the message must keep to that.
        w.Put(static_cast<uint16_t>(m.keys.size()));
        for (const StreamKey& k : m.keys) {
            w.Put(k.poll);
            w.Put(k.code);
            w.Put(k.ms);
        }
        return w.Done();
    }
    std::vector<uint8_t> operator()(const HeartbeatMessage& m) const {
        Writer w(Type::Heartbeat);
        w.Put(m.polls);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const HashMessage& m) const {
        Writer w(Type::Hash);
        w.Put(m.poll);
        w.Put(m.keysRead);
        w.Put(m.hash);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const DivergedMessage& m) const {
        Writer w(Type::Diverged);
        w.Put(m.poll);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const PauseMessage& m) const {
        Writer w(Type::Pause);
        w.Flag(m.paused);
        return w.Done();
    }
    std::vector<uint8_t> operator()(const ByeMessage&) const { return Writer(Type::Bye).Done(); }
    std::vector<uint8_t> operator()(const SealedMessage& m) const {
        Writer w(Type::Sealed);
        w.Flag(m.outOfOrder);
        // No length goes with these bytes: they run to the end of the packet, so they must stay
        // the last field.
        for (uint8_t b : m.bytes) w.Put(b);
        return w.Done();
    }
};

// Polls are counted in a signed 64-bit number; a stamp past it is refused.
constexpr uint64_t kMaxPoll = static_cast<uint64_t>(INT64_MAX);

// Most reads here ignore their result: the Reader remembers a failure and DecodeMessage asks for
// it at the end. A message returned from here may therefore be incomplete until that check has
// passed. Reads are tested on the spot where a count or a size is about to be used.
std::optional<NetMessage> Decode(Type type, Reader& r) {
    switch (type) {
        case Type::Hello: {
            HelloMessage m;
            r.Get(m.magic);
            r.Get(m.protocol);
            r.Get(m.build);
            return m;
        }
        case Type::Welcome: {
            WelcomeMessage m;
            r.Get(m.magic);
            r.Get(m.protocol);
            r.Get(m.build);
            r.Get(m.inputDelay);
            r.Get(m.startTime);
            if (m.inputDelay == 0) return std::nullopt;
            return m;
        }
        case Type::Refuse: {
            uint8_t reason = 0;
            r.Get(reason);
            // Checked before the cast, so the enum takes no number outside 1 to 3.
            if (reason < 1 || reason > 3) return std::nullopt;
            return RefuseMessage{static_cast<RefuseReason>(reason)};
        }
        case Type::Ping: {
            PingMessage m;
            r.Get(m.sequence);
            r.Get(m.sentNs);
            r.Flag(m.echo);
            return m;
        }
        case Type::Input: {
            InputMessage m;
            // The count steers the loop below, so it must be known good before a code is stored.
            if (!r.Get(m.key.count) || m.key.count < 1 || m.key.count > 2) return std::nullopt;
            for (uint8_t i = 0; i < m.key.count; ++i) r.Get(m.key.code[i]);
            // An extended key is 0 and then its scan code; a lone code is not 0.
            if ((m.key.count == 2) != (m.key.code[0] == kExtendedPrefix)) return std::nullopt;
            return m;
        }
        case Type::Stream: {
            StreamMessage m;
            uint16_t count = 0;
            r.Get(m.firstIndex);
            r.Get(m.completeTo);
            // Each key takes 13 bytes, so a count of 3 must leave exactly 39. Checking this before
            // the resize means room is made only for keys that are really there.
            if (!r.Get(count) || count > kMaxKeysPerMessage || r.Left() != size_t{count} * 13) return std::nullopt;
            // Written as a subtraction because firstIndex + count could wrap past 64 bits and look
            // small; `count` is at most 65535, so kMaxPoll - count cannot.
            if (m.completeTo > kMaxPoll || m.firstIndex > kMaxPoll - count) return std::nullopt;
            m.keys.resize(count);
            // Stamps may repeat, as several keys can belong to one poll: 5, 5, 7 passes, while 5,
            // 4 is refused.
            uint64_t last = 0;
            for (StreamKey& k : m.keys) {
                r.Get(k.poll);
                r.Get(k.code);
                r.Get(k.ms);
                // Stamps never go back.
                if (k.poll < last || k.poll > kMaxPoll) return std::nullopt;
                last = k.poll;
            }
            return m;
        }
        case Type::Heartbeat: {
            HeartbeatMessage m;
            r.Get(m.polls);
            if (m.polls > kMaxPoll) return std::nullopt;
            return m;
        }
        case Type::Hash: {
            HashMessage m;
            r.Get(m.poll);
            r.Get(m.keysRead);
            r.Get(m.hash);
            if (m.poll > kMaxPoll) return std::nullopt;
            return m;
        }
        case Type::Diverged: {
            DivergedMessage m;
            r.Get(m.poll);
            if (m.poll > kMaxPoll) return std::nullopt;
            return m;
        }
        case Type::Pause: {
            PauseMessage m;
            r.Flag(m.paused);
            return m;
        }
        case Type::Bye:
            return ByeMessage{};
        case Type::Sealed: {
            SealedMessage m;
            // At least one byte must follow the flag, and the bound is checked before room is made
            // for them.
            if (!r.Flag(m.outOfOrder) || r.Left() < 1 || r.Left() > kMaxSealedBytes) return std::nullopt;
            m.bytes.resize(r.Left());
            for (uint8_t& b : m.bytes) r.Get(b);
            return m;
        }
    }
    // Reached for a number outside the enum, which DecodeMessage has already turned away.
    return std::nullopt;
}

}  // namespace

// The visit needs an overload for every alternative, so a message type left out of Encoder does
// not compile.
std::vector<uint8_t> EncodeMessage(const NetMessage& message) { return std::visit(Encoder{}, message); }

std::optional<NetMessage> DecodeMessage(std::span<const uint8_t> bytes) {
    // The test for empty must come before the type byte is read.
    if (bytes.empty() || bytes.size() > kMaxPacketBytes) return std::nullopt;
    const uint8_t type = bytes[0];
    if (type < static_cast<uint8_t>(Type::Hello) || type > static_cast<uint8_t>(Type::Sealed)) return std::nullopt;
    Reader r(bytes.subspan(1));
    std::optional<NetMessage> m = Decode(static_cast<Type>(type), r);
    // Catches both ends: a ping cut short has failed a read, and a Bye with one byte too many has
    // some left over.
    if (!m || !r.Whole()) return std::nullopt;
    return m;
}

// A sealed message tells by its own flag, which lies outside the sealed bytes and so can be read
// without opening them. Of the others only a heartbeat may be overtaken.
bool MayComeOutOfOrder(const NetMessage& message) {
    if (const SealedMessage* sealed = std::get_if<SealedMessage>(&message)) return sealed->outOfOrder;
    return std::holds_alternative<HeartbeatMessage>(message);
}

std::string RefuseText(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::Version: return "the other machine runs another version of spaceduel";
        case RefuseReason::Full: return "the other machine is already playing a duel";
        case RefuseReason::Stranger: return "the other machine does not speak spaceduel";
    }
    // Serves a value outside the named reasons, which a cast could make.
    return "the other machine refused the duel";
}

// Folds the version text into 32 bits, small enough for a fixed field. Equal texts give equal
// tags; different ones could share a tag, though rarely.
uint32_t BuildTag(const std::string& version) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Reading the characters as unsigned keeps those above 127 from being sign-extended, which
    // would give other tags where char is signed. The product wraps at 32 bits, as the hash
    // intends.
    for (unsigned char c : version) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace spaceduel
