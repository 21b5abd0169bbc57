#pragma once
// What a scripted run leaves behind: the game state as JSON, the screen as a
// PNG and the tone log as text, and the files they go to, which appear whole
// or not at all.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace spaceduel {

// The state JSON of the replay contract, from the game data as it stands.
std::string StateJson(const HeadlessPlatform& pf);

// The shown frame as a 640 x 480 8-bit RGB PNG. False if it cannot be
// written; errno then says why.
bool WriteScreenPng(const HeadlessPlatform& pf, std::FILE* file);
bool WriteScreenPng(const HeadlessPlatform& pf, const std::string& path);

// The tone log, one "ms<TAB>hz" line per ToneOn and ToneOff, written to
// `file` as the run goes. The first write that fails is kept for Failure().
class ToneLogWriter : public ToneSink {
public:
    explicit ToneLogWriter(std::FILE* file) : file_(file) {}
    void Tone(const ToneEvent& event) override;
    int Failure() const { return error_; }  // errno of the first failed write, 0 if none

private:
    std::FILE* file_;
    int error_ = 0;
};

// Whether two paths name the one file: the same device and inode where both
// exist, else the same path once made absolute, with "." and ".." and the
// links of its existing folders resolved.
bool NameSameFile(const std::string& a, const std::string& b);

// Takes away the temporaries of every RunOutputs not yet committed, as a
// stop signal does; safe inside a signal handler, for a program whose own
// end takes those signals.
void RemoveRunTemps();

// The files of one run. Each is written into a temporary file beside the
// file it is for (a device, which cannot be renamed onto, into a hidden one
// of its own until the end). Only when every one of them is complete on the
// disk do they take their names, and if any step fails none does: the
// temporaries go, and a file that had one of those names before is left as
// it was.
class RunOutputs {
public:
    RunOutputs() = default;
    ~RunOutputs();  // whatever was not committed is removed
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    // The file to write the output `what` ("state file") of `path` into, or
    // nullptr and Failure() when it cannot be made.
    std::FILE* Add(const std::string& what, const std::string& path);
    // Notes that writing into `file` failed, errno `error` saying why.
    void WriteFailed(std::FILE* file, int error);
    // Every file complete and in place; false and Failure() otherwise, and
    // then no file of the run is left.
    bool Commit();
    // Removes every temporary file.
    void Discard();

    // One line: which file and why ("cannot write state file 'x': ...").
    const std::string& Failure() const { return failure_; }

private:
    struct Output {
        std::string what;
        std::string path;    // as given, for messages
        std::string target;  // where it goes, its links followed
        std::string temp;    // the temporary beside it; empty for a device
        std::FILE* file = nullptr;
        int error = 0;           // errno of a failed write
        bool exchanged = false;  // in place, the earlier file now under `temp`
        bool placed = false;     // in place
    };

    bool Fail(const Output& o, int error);
    bool Finish(Output& o);
    bool CopyToDevice(Output& o);
    bool Place(Output& o, bool& undoable);
    void Undo();

    std::vector<Output> outputs_;
    std::string failure_;
    bool committed_ = false;
};

}  // namespace spaceduel
