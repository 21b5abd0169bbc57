#pragma once
// A network duel's link locked with the duel's code. It stands in front of
// another link (ENet's, or one in memory), which greets and refuses in the
// clear as before; then both machines trade fresh keys, each mixes the
// shared secret with a key stretched from the code, and from there on every
// message is sealed: encrypted, signed, and numbered so that none is taken
// twice. Only a caller that shows it has the code reaches the game: the
// host hears of a guest's greeting once the guest's first sealed message
// opens. Whatever fails to open, was heard before or comes unsealed is
// dropped and counted, never acted on; a guest whose code is wrong is told
// so, and so is the host.

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net_link.h"
#include "platform/net/net_message.h"

namespace spaceduel {

class SecureLink : public NetLink {
public:
    // `code` as DuelCodeFrom shows it; `host`: this machine waits for the
    // other to call.
    SecureLink(NetLink& inner, std::string code, bool host);
    ~SecureLink() override;
    SecureLink(const SecureLink&) = delete;
    SecureLink& operator=(const SecureLink&) = delete;

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    void Flush() override { inner_.Flush(); }
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override { return inner_.HasPartner(); }
    bool PartnerGone() const override { return wrongCode_ || inner_.PartnerGone(); }
    const std::string& GoneReason() const override { return wrongCode_ ? wrongCodeReason_ : inner_.GoneReason(); }
    int64_t NowNs() const override { return inner_.NowNs(); }
    int64_t LastHeardNs() const override { return stage_ == Stage::Locked ? lastHeard_ : inner_.LastHeardNs(); }
    void ForgetPartner() override;
    void Close() override { inner_.Close(); }

    // The keys are agreed and the other machine has shown it has the code.
    bool Locked() const { return stage_ == Stage::Locked; }
    // Messages dropped since the link was made: sealed with other keys,
    // altered, heard before, or not sealed at all. Those that fail the check
    // (not the doubles a line may bring) get a line too, the first few and
    // then one in a thousand.
    int64_t Rejected() const { return rejected_; }

    // A key of 32 bytes, a box of the seal's own bytes around a message.
    static constexpr size_t kKeyBytes = 32;

private:
    enum class Stage { Waiting, KeySent, Keyed, Locked };
    // The window of numbers of the messages that may come out of order:
    // one older than this many behind the newest is dropped.
    static constexpr size_t kWindow = 1024;

    void Take(const NetMessage& message);
    void TakeKey(const SealedMessage& sealed);
    void TakeBox(const SealedMessage& sealed);
    bool MakeKeys(const uint8_t* theirs);
    void SendKey();
    void SendSealed(const NetMessage& message);
    std::optional<std::vector<uint8_t>> Opened(const SealedMessage& sealed);
    void WrongCode();
    void Reject(bool quietly = false);
    void Restart();

    NetLink& inner_;
    std::string code_;
    bool host_;
    Stage stage_ = Stage::Waiting;
    std::optional<HelloMessage> hello_;  // the host's: the caller's greeting, held until it shows the code
    int64_t helloNs_ = 0;
    std::array<uint8_t, kKeyBytes> public_{}, secret_{};
    std::array<uint8_t, kKeyBytes> sendKey_{}, receiveKey_{};
    // Per lane (in order, out of order): the next number to seal with, and
    // what has been opened.
    std::array<uint64_t, 2> sendNumber_{};
    uint64_t nextInOrder_ = 0;
    uint64_t outOfOrderTop_ = 0;           // one past the newest opened
    std::bitset<kWindow> outOfOrderSeen_;  // bit i: newest - i opened
    bool wrongCode_ = false;
    std::string wrongCodeReason_;
    int64_t lastHeard_ = 0;
    int64_t rejected_ = 0;
    int64_t failed_ = 0;        // of those, the ones that were not just heard before
    bool heardBefore_ = false;  // the last box opened was dropped unopened, as heard before
    std::deque<NetMessage> inbox_;
    std::vector<std::string> notices_;
};

}  // namespace spaceduel
