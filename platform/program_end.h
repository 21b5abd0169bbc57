#pragma once
// The one way the program ends early: the window closed, a watched
// recording over, a signal, a display gone, a screen that cannot start.
// Whatever must be kept (the run's recording) registers what finishes it;
// EndProgram runs those steps in order, once, and leaves at once, without
// the destructors and atexit handlers of a normal return. A normal end
// runs the same steps with RunProgramEnd and returns from main.

#include <functional>

namespace spaceduel {

// A step of the program's end, registered while this object lives. The step
// may run inside a signal handler: it allocates nothing, takes no lock and
// writes with write(2) alone. At most kMaxEndSteps live at once; one more is
// a fault of the program and ends it.
class AtProgramEnd {
public:
    explicit AtProgramEnd(std::function<void()> step);
    ~AtProgramEnd();
    AtProgramEnd(const AtProgramEnd&) = delete;
    AtProgramEnd& operator=(const AtProgramEnd&) = delete;

private:
    std::function<void()> step_;
    int slot_;
};

inline constexpr int kMaxEndSteps = 8;

// Runs the registered steps in the order they were registered; only the
// first call runs them (from a signal handler or not), later ones do
// nothing.
void RunProgramEnd();

// RunProgramEnd, then the program ends with `status`. A call made while
// the steps run (a step's own fault) ends it at once.
[[noreturn]] void EndProgram(int status);

// SIGINT, SIGTERM and SIGHUP end the program with status 0 through
// EndProgram, except one the program was started with ignored (nohup's
// SIGHUP), which stays ignored. Installing twice changes nothing.
void EndProgramOnSignals();

}  // namespace spaceduel
