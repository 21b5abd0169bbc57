#include "platform/program_end.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace spaceduel {

namespace {

// Slots rather than a list that grows: a signal handler reads them while
// the program registers and drops steps. Each slot's number is the order
// of its registration.
std::atomic<const std::function<void()>*> steps[kMaxEndSteps];
std::atomic<unsigned> registered[kMaxEndSteps];
std::atomic<unsigned> registrations{0};
std::atomic<bool> ending{false};
std::atomic<bool> signalsInstalled{false};

// A signal while the end already runs (a normal end's steps) lets that end
// finish.
extern "C" void EndOnSignal(int) {
    if (!ending.load()) EndProgram(0);
}

// The living step registered first, taken out of its slot; nullptr when
// none is left.
const std::function<void()>* TakeFirstStep() {
    int first = -1;
    for (int i = 0; i < kMaxEndSteps; ++i) {
        if (steps[i].load() == nullptr) continue;
        if (first < 0 || registered[i].load() < registered[first].load()) first = i;
    }
    return first < 0 ? nullptr : steps[first].exchange(nullptr);
}

}  // namespace

AtProgramEnd::AtProgramEnd(std::function<void()> step) : step_(std::move(step)), slot_(-1) {
    for (int i = 0; i < kMaxEndSteps && slot_ < 0; ++i) {
        const std::function<void()>* none = nullptr;
        if (steps[i].load() != nullptr) continue;
        registered[i].store(registrations.fetch_add(1));
        if (steps[i].compare_exchange_strong(none, &step_)) slot_ = i;
    }
    if (slot_ < 0) {
        std::fprintf(stderr, "spaceduel: more than %d steps for the program's end\n", kMaxEndSteps);
        std::abort();
    }
}

AtProgramEnd::~AtProgramEnd() { steps[slot_].store(nullptr); }

void RunProgramEnd() {
    if (ending.exchange(true)) return;
    while (const std::function<void()>* step = TakeFirstStep())
        if (*step) (*step)();
}

void EndProgram(int status) {
    RunProgramEnd();
    std::_Exit(status);
}

void EndProgramOnSignals() {
    if (signalsInstalled.exchange(true)) return;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started stays ignored: a game
        // run under nohup plays on when its terminal goes.
        struct sigaction was {};
        if (::sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
        struct sigaction now {};
        now.sa_handler = EndOnSignal;
        sigemptyset(&now.sa_mask);
        ::sigaction(sig, &now, nullptr);
    }
}

}  // namespace spaceduel
