#include "platform/net/secure_link.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <variant>

namespace spaceduel {

namespace {

static_assert(SecureLink::kKeyBytes == crypto_kx_PUBLICKEYBYTES && SecureLink::kKeyBytes == crypto_kx_SECRETKEYBYTES &&
              SecureLink::kKeyBytes == crypto_kx_SESSIONKEYBYTES &&
              SecureLink::kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// The first byte of a sealed message's bytes: a machine's fresh public key,
// or a box. A box is its number (8 bytes), then the encrypted message and
// its tag; the kind, the lane and the number are signed with it.
constexpr uint8_t kKeyWord = 1;
constexpr uint8_t kBoxWord = 2;
constexpr size_t kBoxHead = 1 + 8;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(kBoxHead + kMaxMessageBytes + kTagBytes <= kMaxSealedBytes);

// A caller that has not shown the code this long after its greeting is sent
// away: stretching the code takes a fraction of a second on either side.
constexpr int64_t kProveNs = 3000000000;
// After this many dropped messages, one more line says so only every so many.
constexpr int kRejectLines = 3;

void StartSodium() {
    if (sodium_init() < 0) std::abort();  // no random source: nothing safe to lock a duel with
}

std::array<uint8_t, 24> Nonce(uint8_t lane, uint64_t number) {
    std::array<uint8_t, 24> nonce{};
    nonce[0] = lane;
    for (size_t i = 0; i < 8; ++i) nonce[1 + i] = static_cast<uint8_t>(number >> (8 * i));
    return nonce;
}

std::array<uint8_t, 2 + 8> Signed(uint8_t lane, uint64_t number) {
    std::array<uint8_t, 10> ad{kBoxWord, lane};
    for (size_t i = 0; i < 8; ++i) ad[2 + i] = static_cast<uint8_t>(number >> (8 * i));
    return ad;
}

}  // namespace

SecureLink::SecureLink(NetLink& inner, std::string code, bool host)
    : inner_(inner), code_(std::move(code)), host_(host) {
    StartSodium();
}

SecureLink::~SecureLink() {
    sodium_memzero(secret_.data(), secret_.size());
    sodium_memzero(sendKey_.data(), sendKey_.size());
    sodium_memzero(receiveKey_.data(), receiveKey_.size());
    sodium_memzero(code_.data(), code_.size());
}

void SecureLink::Restart() {
    stage_ = Stage::Waiting;
    hello_.reset();
    sodium_memzero(secret_.data(), secret_.size());
    sodium_memzero(sendKey_.data(), sendKey_.size());
    sodium_memzero(receiveKey_.data(), receiveKey_.size());
    sendNumber_ = {};
    nextInOrder_ = 0;
    outOfOrderTop_ = 0;
    outOfOrderSeen_.reset();
    wrongCode_ = false;
    inbox_.clear();
}

void SecureLink::ForgetPartner() {
    inner_.ForgetPartner();
    Restart();
}

std::vector<std::string> SecureLink::TakeNotices() {
    std::vector<std::string> lines = inner_.TakeNotices();
    for (std::string& line : notices_) lines.push_back(std::move(line));
    notices_.clear();
    return lines;
}

std::optional<NetMessage> SecureLink::Next() {
    if (inbox_.empty()) return std::nullopt;
    NetMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    return m;
}

void SecureLink::Service(int waitMs) {
    inner_.Service(waitMs);
    // The guest speaks first, right behind its greeting.
    if (!host_ && stage_ == Stage::Waiting && inner_.HasPartner() && !inner_.PartnerGone()) {
        crypto_kx_keypair(public_.data(), secret_.data());
        SendKey();
        stage_ = Stage::KeySent;
    }
    while (!wrongCode_) {
        const std::optional<NetMessage> m = inner_.Next();
        if (!m) break;
        Take(*m);
    }
    if (wrongCode_ && !host_ && inner_.HasPartner()) inner_.Close();  // the host has the guest's last box
    if (host_ && hello_ && stage_ != Stage::Locked && inner_.NowNs() - helloNs_ > kProveNs) {
        notices_.push_back("refused a caller that did not show the code in time");
        ForgetPartner();
    }
}

void SecureLink::Take(const NetMessage& message) {
    if (const SealedMessage* sealed = std::get_if<SealedMessage>(&message)) {
        if (sealed->bytes[0] == kKeyWord) {
            TakeKey(*sealed);
        } else {
            TakeBox(*sealed);
        }
        return;
    }
    // The link behind has checked the greeting's game and version; anything
    // else in the clear is no one's to send.
    if (host_ && stage_ == Stage::Waiting && !hello_ && std::holds_alternative<HelloMessage>(message)) {
        hello_ = std::get<HelloMessage>(message);
        helloNs_ = inner_.NowNs();
        return;
    }
    Reject();
}

void SecureLink::TakeKey(const SealedMessage& sealed) {
    const bool expected = host_ ? stage_ == Stage::Waiting && hello_.has_value() : stage_ == Stage::KeySent;
    if (!expected || sealed.outOfOrder || sealed.bytes.size() != 1 + kKeyBytes) {
        Reject();
        return;
    }
    if (host_) crypto_kx_keypair(public_.data(), secret_.data());
    if (!MakeKeys(sealed.bytes.data() + 1)) {
        // A key no fresh one can be (one of the few that make every secret
        // the same): no machine of ours sent it.
        if (host_) {
            notices_.push_back("refused a caller that does not speak spaceduel");
            ForgetPartner();
        } else {
            Reject();
        }
        return;
    }
    stage_ = Stage::Keyed;
    if (host_) {
        SendKey();
        // The host shows first that it has the code: the guest's greeting
        // sealed back to it.
        SendSealed(*hello_);
    }
}

void SecureLink::TakeBox(const SealedMessage& sealed) {
    if (stage_ != Stage::Keyed && stage_ != Stage::Locked) {
        Reject();
        return;
    }
    const std::optional<std::vector<uint8_t>> plain = Opened(sealed);
    if (stage_ == Stage::Keyed) {
        // The first box of the other machine: it opens only with keys made
        // from the same code.
        const std::optional<NetMessage> hello = plain ? DecodeMessage(*plain) : std::nullopt;
        if (!hello || !std::holds_alternative<HelloMessage>(*hello)) {
            WrongCode();
            return;
        }
        stage_ = Stage::Locked;
        lastHeard_ = inner_.NowNs();
        if (host_) {
            inbox_.push_back(*hello_);  // the greeting, now the lockstep's to hear
        } else {
            SendSealed(*hello);
        }
        return;
    }
    std::optional<NetMessage> message = plain ? DecodeMessage(*plain) : std::nullopt;
    if (!message || std::holds_alternative<SealedMessage>(*message) ||
        MayComeOutOfOrder(*message) != sealed.outOfOrder) {
        // A line may bring a packet twice: that is no stranger's doing.
        Reject(!plain && heardBefore_);
        return;
    }
    lastHeard_ = inner_.NowNs();
    inbox_.push_back(std::move(*message));
}

void SecureLink::WrongCode() {
    if (host_) {
        notices_.push_back("refused a caller that gave the wrong code");
        ForgetPartner();
        return;
    }
    // Sealed with this side's keys, the host's check fails on it as the
    // guest's did: both windows say so.
    SendSealed(HelloMessage{});
    wrongCode_ = true;
    wrongCodeReason_ = "the code is wrong: join with the code the host shows";
}

void SecureLink::Reject(bool quietly) {
    ++rejected_;
    if (quietly) return;
    ++failed_;
    if (failed_ <= kRejectLines || failed_ % 1000 == 0)
        notices_.push_back("dropped a message from the other machine that failed the duel's check (" +
                           std::to_string(failed_) + " so far)");
}

bool SecureLink::MakeKeys(const uint8_t* theirs) {
    std::array<uint8_t, kKeyBytes> rx{}, tx{};
    const int made = host_
                         ? crypto_kx_server_session_keys(rx.data(), tx.data(), public_.data(), secret_.data(), theirs)
                         : crypto_kx_client_session_keys(rx.data(), tx.data(), public_.data(), secret_.data(), theirs);
    if (made != 0) return false;
    // Both keys, the guest's first: what the seal is bound to.
    std::array<uint8_t, 2 * kKeyBytes> both{};
    std::memcpy(both.data() + (host_ ? kKeyBytes : 0), public_.data(), kKeyBytes);
    std::memcpy(both.data() + (host_ ? 0 : kKeyBytes), theirs, kKeyBytes);
    std::array<uint8_t, crypto_pwhash_SALTBYTES> salt{};
    crypto_generichash(salt.data(), salt.size(), both.data(), both.size(), nullptr, 0);
    std::array<uint8_t, kKeyBytes> stretched{};
    if (crypto_pwhash(stretched.data(), stretched.size(), code_.data(), code_.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        std::abort();  // out of memory: nothing to play with
    const auto mix = [&](std::array<uint8_t, kKeyBytes>& out, const std::array<uint8_t, kKeyBytes>& shared) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, stretched.data(), stretched.size(), out.size());
        crypto_generichash_update(&state, shared.data(), shared.size());
        crypto_generichash_update(&state, both.data(), both.size());
        crypto_generichash_final(&state, out.data(), out.size());
    };
    mix(sendKey_, tx);
    mix(receiveKey_, rx);
    sodium_memzero(rx.data(), rx.size());
    sodium_memzero(tx.data(), tx.size());
    sodium_memzero(stretched.data(), stretched.size());
    return true;
}

void SecureLink::SendKey() {
    SealedMessage key;
    key.bytes.push_back(kKeyWord);
    key.bytes.insert(key.bytes.end(), public_.begin(), public_.end());
    inner_.Send(key);
}

void SecureLink::Send(const NetMessage& message) {
    // Nothing goes out unsealed, and nothing before the other machine has
    // shown it has the code.
    if (stage_ == Stage::Locked) SendSealed(message);
}

void SecureLink::SendSealed(const NetMessage& message) {
    const std::vector<uint8_t> plain = EncodeMessage(message);
    SealedMessage sealed;
    sealed.outOfOrder = MayComeOutOfOrder(message);
    const uint8_t lane = sealed.outOfOrder ? 1 : 0;
    const uint64_t number = sendNumber_[lane]++;
    const auto nonce = Nonce(lane, number);
    const auto ad = Signed(lane, number);
    sealed.bytes.resize(kBoxHead + plain.size() + kTagBytes);
    sealed.bytes[0] = kBoxWord;
    std::memcpy(sealed.bytes.data() + 1, ad.data() + 2, 8);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.bytes.data() + kBoxHead, &length, plain.data(), plain.size(),
                                               ad.data(), ad.size(), nullptr, nonce.data(), sendKey_.data());
    inner_.Send(sealed);
}

std::optional<std::vector<uint8_t>> SecureLink::Opened(const SealedMessage& sealed) {
    heardBefore_ = false;
    if (sealed.bytes.size() < kBoxHead + kTagBytes) return std::nullopt;
    const uint8_t lane = sealed.outOfOrder ? 1 : 0;
    uint64_t number = 0;
    for (size_t i = 0; i < 8; ++i) number |= uint64_t{sealed.bytes[1 + i]} << (8 * i);
    // Heard before (or, in order, older than what was): dropped unopened.
    const bool fresh = lane == 0 ? number >= nextInOrder_
                                 : number >= outOfOrderTop_ || (outOfOrderTop_ - 1 - number < kWindow &&
                                                                !outOfOrderSeen_[outOfOrderTop_ - 1 - number]);
    heardBefore_ = !fresh;
    if (heardBefore_) return std::nullopt;
    const auto nonce = Nonce(lane, number);
    const auto ad = Signed(lane, number);
    std::vector<uint8_t> plain(sealed.bytes.size() - kBoxHead - kTagBytes);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed.bytes.data() + kBoxHead,
                                                   sealed.bytes.size() - kBoxHead, ad.data(), ad.size(), nonce.data(),
                                                   receiveKey_.data()) != 0)
        return std::nullopt;
    if (lane == 0) {
        nextInOrder_ = number + 1;
    } else if (number >= outOfOrderTop_) {
        const uint64_t shift = number - outOfOrderTop_ + 1;
        outOfOrderSeen_ = shift >= kWindow ? std::bitset<kWindow>{} : outOfOrderSeen_ << shift;
        outOfOrderSeen_.set(0);
        outOfOrderTop_ = number + 1;
    } else {
        outOfOrderSeen_.set(outOfOrderTop_ - 1 - number);
    }
    return plain;
}

}  // namespace spaceduel
