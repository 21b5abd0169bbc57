#include "platform/net/goodbye_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace spaceduel {

namespace {

// How long the end waits for the goodbye to go.
constexpr int kEndWaitsMs = 300;
constexpr char kGoodbye = 'g';
constexpr char kStop = 's';

sigset_t EndSignals() {
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ends, sig);
    return ends;
}

// The end's signals wait while the game is inside the link: one that comes
// then is taken as the call returns, with the link whole for the goodbye.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t ends = EndSignals();
        pthread_sigmask(SIG_BLOCK, &ends, &was_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &was_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t was_;
};

}  // namespace

GoodbyeLink::GoodbyeLink(NetLink& inner) : inner_(inner), atEnd_([this] { AtEnd(); }) {
    if (::pipe2(wake_, O_CLOEXEC) != 0 || ::pipe2(done_, O_CLOEXEC) != 0) return;
    // The end's signals are the main thread's: the goodbye's thread is born
    // with them blocked.
    const sigset_t ends = EndSignals();
    sigset_t was;
    pthread_sigmask(SIG_BLOCK, &ends, &was);
    thread_ = std::thread([this] {
        char what = 0;
        while (::read(wake_[0], &what, 1) == 1 && what == kGoodbye) {
            SayGoodbye();
            const char said = 1;
            [[maybe_unused]] const ssize_t n = ::write(done_[1], &said, 1);
        }
    });
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
}

GoodbyeLink::~GoodbyeLink() {
    if (thread_.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &kStop, 1);
        thread_.join();
    }
    for (int fd : {wake_[0], wake_[1], done_[0], done_[1]})
        if (fd >= 0) ::close(fd);
}

// Twice, each in a datagram of its own, so that one lost is no matter.
void GoodbyeLink::SayGoodbye() {
    if (!inner_.HasPartner()) return;
    for (int i = 0; i < 2; ++i) {
        inner_.Send(ByeMessage{});
        inner_.Service(0);
    }
}

void GoodbyeLink::AtEnd() {
    if (!thread_.joinable()) return;
    if (::write(wake_[1], &kGoodbye, 1) != 1) return;
    pollfd said{done_[0], POLLIN, 0};
    ::poll(&said, 1, kEndWaitsMs);
}

// A wait is made with the link let go, so that a goodbye may go meanwhile.
// A wait is made with the end's signals let through.
void GoodbyeLink::Service(int waitMs) {
    {
        const SignalsHeld held;
        inner_.Service(0);
        TakeOver();
    }
    if (waitMs <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    const SignalsHeld held;
    inner_.Service(0);
    TakeOver();
}

// Messages come only in a service; notices in any call.
void GoodbyeLink::TakeOver() {
    while (std::optional<NetMessage> m = inner_.Next()) inbox_.push_back(std::move(*m));
    TakeNoticesOver();
}

void GoodbyeLink::TakeNoticesOver() {
    for (std::string& line : inner_.TakeNotices()) notices_.push_back(std::move(line));
}

std::optional<NetMessage> GoodbyeLink::Next() {
    if (inbox_.empty()) return std::nullopt;
    NetMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    return m;
}

void GoodbyeLink::Send(const NetMessage& message) {
    const SignalsHeld held;
    inner_.Send(message);
    TakeNoticesOver();
}

void GoodbyeLink::Flush() {
    const SignalsHeld held;
    inner_.Flush();
    TakeNoticesOver();
}

std::vector<std::string> GoodbyeLink::TakeNotices() { return std::exchange(notices_, {}); }

bool GoodbyeLink::HasPartner() const { return inner_.HasPartner(); }
bool GoodbyeLink::PartnerGone() const { return inner_.PartnerGone(); }
const std::string& GoodbyeLink::GoneReason() const { return inner_.GoneReason(); }
int64_t GoodbyeLink::NowNs() const { return inner_.NowNs(); }
int64_t GoodbyeLink::LastHeardNs() const { return inner_.LastHeardNs(); }

void GoodbyeLink::ForgetPartner() {
    const SignalsHeld held;
    inner_.ForgetPartner();
    inbox_.clear();
    TakeNoticesOver();
}

void GoodbyeLink::Close() {
    const SignalsHeld held;
    inner_.Close();
    TakeNoticesOver();
}

}  // namespace spaceduel
