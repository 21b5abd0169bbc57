/*
 * Reads a key script from a descriptor and plays a whole match against it. ScriptInput refills one
 * buffer whenever the stream runs dry and turns a failed read into an exception. PlayScriptedRun
 * resets the global game data, puts the computer's platform in front of the headless one if a seat
 * is taken, and runs until the match returns or RunStopped is thrown.
 */
#include "tools/scripted_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "core/game_state.h"
#include "match/match_loop.h"
#include "platform/key_script.h"

namespace spaceduel {

std::unique_ptr<ScriptInput> ScriptInput::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        // With descriptor 0 closed, a later open could be given that number and be read as the
        // script.
        if (::fcntl(STDIN_FILENO, F_GETFD) == -1) {
            error = "standard input is closed";
            return nullptr;
        }
        // Not owned, so the destructor leaves standard input open.
        return std::unique_ptr<ScriptInput>(new ScriptInput(STDIN_FILENO, false));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // A file over the bound is refused before a byte of it is read.
    struct stat st {};
    // Only a regular file's st_size tells its length, so pipes and devices pass this test.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxKeyScriptBytes) {
        ::close(fd);
        error = TooLongMessage();
        return nullptr;
    }
    return std::unique_ptr<ScriptInput>(new ScriptInput(fd, true));
}

ScriptInput::~ScriptInput() {
    if (owned_) ::close(fd_);
}

ScriptInput::int_type ScriptInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
        n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        readError_ = std::strerror(errno);
        // The istream above catches this and sets badbit, so the reason is kept in readError_ for
        // ReadError().
        throw std::runtime_error(readError_);
    }
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
}

void PlayScriptedRun(HeadlessPlatform& pf, const ComputerOptions& computer) {
    ResetGameData();
    ComputerPlatform front(pf);
    SeatComputers(front, computer);
    Platform& played = computer.seats.Any() ? static_cast<Platform&>(front) : pf;
    PlatformInstall install(played);
    try {
        RunMatch();
    } catch (const RunStopped&) {
        // The script has said all it had to say; the run ends where it stands.
    }
    if (computer.seats.Any()) front.SyncBehindPolls();
}

}  // namespace spaceduel
