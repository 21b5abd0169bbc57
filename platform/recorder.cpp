#include "platform/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/key_codes.h"
#include "core/printable_text.h"
#include "platform/key_script.h"

namespace spaceduel {

namespace {

// A line is put together in a buffer of its own, without allocating, so the
// last lines can be written from a signal handler.
class LineBuffer {
public:
    void Add(const char* text) {
        while (*text != '\0' && length_ < kCapacity) text_[length_++] = *text++;
        text_[length_] = '\0';
    }
    void Add(int64_t n) {
        char digits[24];
        int count = 0;
        uint64_t v = n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
        do {
            digits[count++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (n < 0) Add("-");
        while (count > 0 && length_ < kCapacity) text_[length_++] = digits[--count];
        text_[length_] = '\0';
    }
    const char* Text() const { return text_; }
    size_t Length() const { return length_; }

private:
    static constexpr size_t kCapacity = 159;
    char text_[kCapacity + 1] = {};
    size_t length_ = 0;
};

// The word of a single code: its name, a small letter as itself, any other
// code in decimal (a capital is also a scan code, and reads plainer so).
void AddCodeWord(LineBuffer& line, uint8_t code) {
    if (const char* name = KeyScriptName(code, false)) {
        line.Add(name);
        return;
    }
    if (code >= 'a' && code <= 'z') {
        const char letter[2] = {static_cast<char>(code), '\0'};
        line.Add(letter);
        return;
    }
    line.Add(int64_t{code});
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, Clock clock, std::string& error,
                                         std::optional<std::time_t> started) {
    // Made anew where it can be, so a file that never gets a key can go again.
    bool made = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        error = "cannot record to '" + PrintableText(path) + "': " + std::strerror(errno);
        return nullptr;
    }
    return Start(std::unique_ptr<Recorder>(new Recorder(fd, made, path, std::move(clock))), started, error);
}

std::unique_ptr<Recorder> Recorder::OpenNew(const std::function<std::string(int)>& nameOf, Clock clock,
                                            std::string& error, std::optional<std::time_t> started) {
    constexpr int kMostNames = 100000;
    std::string path;
    int fd = -1;
    for (int n = 1; fd < 0 && n <= kMostNames; ++n) {
        path = nameOf(n);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot record to '" + PrintableText(path) + "': " + std::strerror(errno);
        return nullptr;
    }
    return Start(std::unique_ptr<Recorder>(new Recorder(fd, true, path, std::move(clock))), started, error);
}

std::unique_ptr<Recorder> Recorder::OpenCopyOnly(Clock clock, std::optional<std::time_t> started) {
    std::string error;
    return Start(std::unique_ptr<Recorder>(new Recorder(-1, false, "", std::move(clock))), started, error);
}

std::unique_ptr<Recorder> Recorder::Start(std::unique_ptr<Recorder> r, std::optional<std::time_t> started,
                                          std::string& error) {
    char when[64] = "an unknown time";
    const std::time_t now = started.value_or(std::time(nullptr));
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    const std::string head = std::string("# spaceduel ") + SPACEDUEL_VERSION + " recording, started " + when +
                             "\n"
                             "# Replay it with spaceduel-replay FILE, watch it with spaceduel --watch FILE.\n"
                             "# \"# ms N\" gives the time, N milliseconds after the start, at which the game\n"
                             "# read the keys of the line below it.\n";
    r->WriteRaw(head.data(), head.size(), false);
    if (r->failed_) {
        error = "cannot write the recording '" + PrintableText(r->path_) + "': " + std::strerror(r->failure_);
        return nullptr;
    }
    return r;
}

void Recorder::CopyTo(RecordingCopy* copy) {
    copy_ = copy;
    if (copy_ != nullptr) copy_->Wrote(head_.data(), head_.size());
}

void Recorder::Note(const std::string& text) {
    const std::string line = "# " + PrintableText(text) + "\n";
    WriteRaw(line.data(), line.size(), false);
}

Recorder::Recorder(int fd, bool made, std::string path, Clock clock)
    : fd_(fd), made_(made), path_(std::move(path)), clock_(std::move(clock)) {}

Recorder::~Recorder() {
    if (fd_ >= 0) ::close(fd_);
}

// Every call writes whole lines, and only a call that wrote all of its own
// moves the file's whole end on.
void Recorder::WriteRaw(const char* text, size_t length, bool keyLine) {
    if (copy_ != nullptr) copy_->Wrote(text, length);
    if (keyLine) anyKey_ = true;
    if (!anyKey_ && !finished_) head_.append(text, length);
    if (fd_ < 0) return;
    const size_t whole = length;
    while (length > 0) {
        const ssize_t n = ::write(fd_, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : EIO);
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    whole_ += static_cast<off_t>(whole);
    if (keyLine) ++keyLines_;
}

// No message here, and only calls a signal handler may make: this may run
// in one.
void Recorder::Fail(int why) {
    failure_ = why;
    failed_ = true;
    if (made_ && keyLines_ == 0) {
        // A recording of no key is none, and would take one of the kept places.
        ::unlink(path_.c_str());
    } else {
        // A line cut short could read as another key ("Home" cut to "H" is a
        // scan code nobody pressed): the file ends where its last whole line
        // does. A device or a pipe cannot be cut, and needs not be.
        (void)!::ftruncate(fd_, whole_);
    }
    ::close(fd_);
    fd_ = -1;
}

void Recorder::WriteKeyLine(int64_t ms, int64_t poll, const char* word) {
    LineBuffer line;
    line.Add("# ms ");
    line.Add(ms);
    line.Add("\n");
    line.Add(poll);
    line.Add(" ");
    line.Add(word);
    line.Add("\n");
    WriteRaw(line.Text(), line.Length(), true);
}

void Recorder::KeyRead(int64_t poll, uint8_t code) {
    if (finished_ || (failed_ && copy_ == nullptr)) return;
    const bool failedBefore = failed_;
    Record(poll, code);
    if (failed_ && !failedBefore)
        std::fprintf(stderr, "spaceduel: cannot write the recording '%s' any more: %s; the game goes on unrecorded\n",
                     PrintableText(path_).c_str(), std::strerror(failure_));
}

void Recorder::Record(int64_t poll, uint8_t code) {
    const int64_t ms = clock_();
    if (zeroHeld_) {
        zeroHeld_ = false;
        // The scan code comes at the next read: at the same count on a
        // blocking screen, at the next poll in the duel.
        const char* name = KeyScriptName(code, true);
        if (name != nullptr && (poll == zeroPoll_ || poll == zeroPoll_ + 1)) {
            WriteKeyLine(zeroMs_, zeroPoll_, name);
            return;
        }
        WriteKeyLine(zeroMs_, zeroPoll_, "0");
    }
    if (code == kExtendedPrefix) {
        zeroHeld_ = true;
        zeroPoll_ = poll;
        zeroMs_ = ms;
        return;
    }
    LineBuffer word;
    AddCodeWord(word, code);
    WriteKeyLine(ms, poll, word.Text());
}

void Recorder::PollsReached(int64_t polls) {
    if (finished_ || (failed_ && copy_ == nullptr)) return;
    LineBuffer line;
    line.Add("# polls ");
    // A held 0 is written with its scan code, after this line.
    line.Add(zeroHeld_ && zeroPoll_ < polls ? zeroPoll_ : polls);
    line.Add("\n");
    WriteRaw(line.Text(), line.Length(), false);
}

void Recorder::Finish(int64_t polls) {
    if (finished_) return;
    finished_ = true;
    if (zeroHeld_) {
        zeroHeld_ = false;
        WriteKeyLine(zeroMs_, zeroPoll_, "0");
    }
    LineBuffer end;
    end.Add("# end polls ");
    end.Add(polls);
    end.Add("\n");
    WriteRaw(end.Text(), end.Length(), false);
}

}  // namespace spaceduel
