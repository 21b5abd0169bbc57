#pragma once
// Keeps the run as it is played: every code the game reads is written at
// once as a line of a key script, so the replay tool plays the file as it
// stands and a closed window, a signal or a crash loses nothing read so
// far. Comment lines carry what watching needs: the time of each key.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <functional>
#include <memory>
#include <string>

#include "core/duel_pace.h"
#include "platform/platform.h"

namespace spaceduel {

// How often a recording watched as it grows says how far the duel went
// ("# polls N", Platform::MarkPollsEvery), so that its watchers play on
// through a stretch without keys: twice a second of the duel.
inline constexpr int64_t kRecordingMarkPolls = kDuelPollsPerSecond / 2;

// Where a copy of the recording goes, line by line as it is written (a
// room's watchers). Wrote may be called from a signal handler, as Finish
// may: it only copies.
class RecordingCopy {
public:
    // The last line of a copy that reached its bound (the room server's).
    static constexpr char kFullLine[] = "# the room's stream is full here: watching ends\n";

    virtual ~RecordingCopy() = default;
    virtual void Wrote(const char* bytes, size_t length) = 0;
};

class Recorder : public KeyListener {
public:
    // Milliseconds since the run began, for the keys' times.
    using Clock = std::function<int64_t()>;

    // Creates (or empties) the file `path` and writes the head, or gives
    // nullptr and one line saying why. A write that fails later is told once
    // on standard error, with its reason, and the game plays on unrecorded.
    // A failed write leaves the file at the end of its last whole line; a
    // file this recorder made that holds no key yet is removed instead.
    // `started` is the run's start for the head (now where not given; both
    // machines of a network duel give the same one).
    static std::unique_ptr<Recorder> Open(const std::string& path, Clock clock, std::string& error,
                                          std::optional<std::time_t> started = std::nullopt);
    // As Open, in a new file: the first of nameOf(1), nameOf(2), ... that
    // no file holds. The name is taken as the file is made, so another run
    // naming its file in the same moment gets the next one; no run's
    // recording is ever written over by another's.
    static std::unique_ptr<Recorder> OpenNew(const std::function<std::string(int)>& nameOf, Clock clock,
                                             std::string& error, std::optional<std::time_t> started = std::nullopt);
    // As Open, with no file: the lines go to the copy alone (a run that is
    // not recorded here, but watched elsewhere).
    static std::unique_ptr<Recorder> OpenCopyOnly(Clock clock, std::optional<std::time_t> started = std::nullopt);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void KeyRead(int64_t poll, uint8_t code) override;
    // A "# polls N" line: every key at a poll below N is written above it
    // (a 0 held for its scan code makes N its poll), so a watcher of the
    // growing recording may play the duel up to there.
    void PollsReached(int64_t polls) override;

    // From now on every line goes to `copy` too, the head and the notes
    // written so far first; before the first key. A file that fails later
    // leaves the copy going.
    void CopyTo(RecordingCopy* copy);

    // A comment line of the head, before the first key: what else the run
    // needs to be played again. Its text is one printable line.
    void Note(const std::string& text);

    // The run is over at `polls`: writes a key still held back and the end
    // line. Safe to call from a signal handler (no allocation, no locks, only
    // write(2)); a second call does nothing.
    void Finish(int64_t polls);

    // Whether a write has failed: the game then plays on unrecorded.
    bool Failed() const { return failed_; }

    // The file written to.
    const std::string& Path() const { return path_; }

private:
    Recorder(int fd, bool made, std::string path, Clock clock);
    static std::unique_ptr<Recorder> Start(std::unique_ptr<Recorder> r, std::optional<std::time_t> started,
                                           std::string& error);
    void Record(int64_t poll, uint8_t code);
    void WriteKeyLine(int64_t ms, int64_t poll, const char* word);
    void WriteRaw(const char* text, size_t length, bool keyLine);
    void Fail(int why);

    int fd_;
    bool made_;  // the file is this recorder's own: nobody had it before
    std::string path_;
    Clock clock_;
    // Every line written whole so far, and how many of them hold a key: a
    // failed write leaves the file at the end of the last whole line.
    off_t whole_ = 0;
    int64_t keyLines_ = 0;
    volatile bool failed_ = false;
    volatile int failure_ = 0;  // the errno of the write that failed
    // The 0 of an extended key waits for its scan code, so the pair is one
    // named key ("PgUp") on the line of the poll that read the 0.
    bool zeroHeld_ = false;
    int64_t zeroPoll_ = 0;
    int64_t zeroMs_ = 0;
    volatile bool finished_ = false;
    RecordingCopy* copy_ = nullptr;
    std::string head_;  // the lines before the first key, for a copy that comes later
    bool anyKey_ = false;
};

}  // namespace spaceduel
