#pragma once
// A whole run of the game from a key script: where the script's bytes come
// from, and the run itself.

#include <memory>
#include <streambuf>
#include <string>

#include "computer/computer_options.h"
#include "platform/headless/headless_platform.h"

namespace spaceduel {

// The key script's bytes straight from its file descriptor, for a
// KeyScriptReader. A failed read throws out of the buffer, so the reader
// tells a read error (a folder, a device that fails, a closed standard
// input) from the end of the script.
class ScriptInput : public std::streambuf {
public:
    // `path` is a file, or "-" for standard input; nullptr and `error` (why,
    // in the system's words) when it cannot be opened.
    static std::unique_ptr<ScriptInput> Open(const std::string& path, std::string& error);
    ~ScriptInput() override;
    ScriptInput(const ScriptInput&) = delete;
    ScriptInput& operator=(const ScriptInput&) = delete;

    // Why the last read failed, in the system's words; empty when none did.
    const std::string& ReadError() const { return readError_; }

protected:
    int_type underflow() override;

private:
    ScriptInput(int fd, bool owned) : fd_(fd), owned_(owned) {}

    int fd_;
    bool owned_;
    std::string readError_;
    char buffer_[1 << 16];
};

// Plays the whole game on a headless platform from fresh game data until the
// script stops it or a player quits; with a computer in the seats the
// options name, its presses among the script's keys.
void PlayScriptedRun(HeadlessPlatform& pf, const ComputerOptions& computer = {});

}  // namespace spaceduel
