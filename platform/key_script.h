#pragma once
// Key scripts: the written form of a run's key stream, one "POLL KEY [KEY ...]"
// entry a line. The replay tool plays them, the window game writes every run
// as one, and watching plays one back in the window.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace spaceduel {

struct ScriptedKey {
    int64_t poll;  // available once the run's poll count has reached this
    uint8_t code;
};

struct KeyScriptError {
    int64_t line;         // 1-based line number in the script
    std::string message;  // what is wrong with it
    // The stream itself failed (a read error, not a fault of the text);
    // `line` is then the last line read whole.
    bool unreadable = false;
};

// What a recording says beyond its keys, in its comment lines: when each key
// was read ("# ms N" before its line) and how far the run went ("# end
// polls N"). A script without them has none.
struct KeyScriptTimes {
    std::vector<int64_t> ms;  // one per key, -1 where not given
    int64_t endPolls = -1;    // -1 where not given
};

// No key script is longer: a ten-minute match records about 130 KB, so this
// is some thousands of hours of play. A longer one is refused when its
// reading passes the bound (or, for a file, before it is read at all).
inline constexpr int64_t kMaxKeyScriptBytes = int64_t{1} << 30;

// The fault of a script over the bound, at the line where the bound passed.
std::string TooLongMessage();

// The name a script gives a key: an extended key by its scan code, a single
// code by itself (kKeyNames); nullptr when the key has none.
const char* KeyScriptName(uint8_t code, bool extended);

// A run of decimal digits as a poll count. Counts past what a run could ever
// reach stop at the largest one: such a key simply never comes.
int64_t PollCount(const std::string& digits);

// Reads a script as its keys are wanted, holding no more of it than the word
// it is on: a script of any length plays in the same small memory. Faults
// are found in the order a reader meets them; after the first, no more keys
// come. A read error of the stream is told from its end: the stream's buffer
// throws or the stream goes bad.
class KeyScriptReader {
public:
    explicit KeyScriptReader(std::istream& in) : in_(in) {}
    KeyScriptReader(const KeyScriptReader&) = delete;
    KeyScriptReader& operator=(const KeyScriptReader&) = delete;

    // The next code, not yet taken; nullptr at the end of the script or at
    // its first fault. Reads on only when nothing is waiting.
    const ScriptedKey* Peek();
    // Takes the code Peek gave.
    void Take();
    // When the code Peek gave was read, from a "# ms N" comment before its
    // line; -1 where not given.
    int64_t PeekMs() const { return lineMs_; }

    // Reads and checks the rest of the script, keeping none of it.
    void SkipRest();

    const std::optional<KeyScriptError>& Fault() const { return fault_; }
    // A "# end polls N" read so far; -1 where none was.
    int64_t EndPolls() const { return endPolls_; }

private:
    // One word of a line: enough of it for a message and for a name, and its
    // value when it is all digits.
    struct Word {
        std::string head;    // the first bytes, one more than a quote shows
        std::string digits;  // all digits: the number without its leading zeros
        bool allDigits = true;
        uint64_t length = 0;
    };

    int Get();  // the next byte, or -1 at the end (a read error is then the fault)
    void Unget(int c);
    bool ReadWord(Word& word);
    void SkipLine();
    void StartLine();
    void ReadComment(const Word& hash);
    void ReadKeyWord();
    void Fail(std::string message);

    static constexpr int kNone = -2;

    std::istream& in_;
    int back_ = kNone;        // a byte read ahead and given back
    bool ended_ = false;      // the stream has nothing more to give
    bool atEnd_ = false;      // and every line of it has been read
    int64_t bytes_ = 0;       // read so far
    int64_t lineNo_ = 0;      // lines begun
    int64_t wholeLines_ = 0;  // lines read to their newline
    bool lineDone_ = true;    // the newline of the line begun has been read
    bool inKeyLine_ = false;  // the line's poll is read, its keys are coming
    bool lineHasKey_ = false;
    Word lastPoll_;           // the poll of the latest key line, as written
    int64_t pollCount_ = 0;   // and as a count
    int64_t pendingMs_ = -1;  // from a "# ms N" waiting for the next key line
    int64_t lineMs_ = -1;
    int64_t endPolls_ = -1;
    ScriptedKey waiting_[2] = {};  // the codes of the word read, in order
    int waitingFirst_ = 0;
    int waitingCount_ = 0;
    std::optional<KeyScriptError> fault_;
};

// The codes of the whole script in order, or the first fault found. With
// `times`, the recording's comments are read too.
std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in,
                                                                       KeyScriptTimes* times = nullptr);

}  // namespace spaceduel
