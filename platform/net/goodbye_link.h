#pragma once
// A link that says goodbye however the program ends: the window closed, or
// a signal (SIGTERM, SIGINT, SIGHUP) in the middle of anything. The end's
// step (platform/program_end) may run inside a signal handler, where
// nothing of the network may be touched, so a thread of its own sends the
// goodbye: the step wakes it through a pipe and gives it a moment. While
// the game is inside the link those signals wait, so the thread always
// finds it whole (the game has no other thread that takes them: the
// window's own threads block them). The goodbye carries no keys:
// the other machine plays what was sent and then says the other player
// has left.

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_link.h"
#include "platform/program_end.h"

namespace spaceduel {

class GoodbyeLink : public NetLink {
public:
    explicit GoodbyeLink(NetLink& inner);
    ~GoodbyeLink() override;
    GoodbyeLink(const GoodbyeLink&) = delete;
    GoodbyeLink& operator=(const GoodbyeLink&) = delete;

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    void Flush() override;
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override;
    bool PartnerGone() const override;
    const std::string& GoneReason() const override;
    int64_t NowNs() const override;
    int64_t LastHeardNs() const override;
    void ForgetPartner() override;
    void Close() override;

private:
    void SayGoodbye();  // the thread's work
    void AtEnd();       // the end's step: async-signal-safe
    // What the link behind has for the game, taken over inside a hold, so
    // that the game reads it without one.
    void TakeOver();
    void TakeNoticesOver();

    NetLink& inner_;
    std::deque<NetMessage> inbox_;
    std::vector<std::string> notices_;
    int wake_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    std::thread thread_;
    AtProgramEnd atEnd_;
};

}  // namespace spaceduel
