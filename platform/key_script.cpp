#include "platform/key_script.h"

#include <limits>
#include <new>
#include <streambuf>
#include <string_view>
#include <utility>

#include "core/key_codes.h"
#include "core/printable_text.h"

namespace spaceduel {

namespace {

constexpr int kEnd = -1;  // the end of the stream, or a read error
// A word's head keeps one byte more than a quote shows, so the quote knows
// to end in "...".
constexpr size_t kHeadBytes = 41;

// What separates words: the blanks of the C locale, the line's end aside. A
// carriage return before the newline is one of them.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* KeyScriptName(uint8_t code, bool extended) {
    for (const KeyName& k : kKeyNames)
        if (k.extended == extended && k.code == code) return k.name;
    return nullptr;
}

int64_t PollCount(const std::string& digits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (char c : digits) {
        const int d = c - '0';
        if (v > (kMax - d) / 10) return kMax;
        v = v * 10 + d;
    }
    return v;
}

int KeyScriptReader::Get() {
    if (back_ != kNone) return std::exchange(back_, kNone);
    if (ended_) return kEnd;
    std::streambuf* buf = in_.rdbuf();
    bool failed = buf == nullptr || (in_.fail() && !in_.eof());
    if (!failed) {
        try {
            const int c = buf->sbumpc();
            if (c != std::char_traits<char>::eof()) {
                if (++bytes_ > kMaxKeyScriptBytes) {
                    ended_ = true;
                    Fail(TooLongMessage());
                    return kEnd;
                }
                if (c == '\n') ++wholeLines_;
                return c;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // A file stream's buffer throws for a read error; that is no end
            // of the script.
            failed = true;
        }
    }
    ended_ = true;
    if (failed && !fault_) fault_ = KeyScriptError{wholeLines_, "read error", true};
    try {
        in_.setstate(failed ? std::ios::badbit : std::ios::eofbit);
    } catch (const std::ios::failure&) {
        // The caller asked its stream to throw; the reader tells it in Fault().
    }
    return kEnd;
}

void KeyScriptReader::Unget(int c) { back_ = c; }

bool KeyScriptReader::ReadWord(Word& word) {
    word = Word{};
    if (lineDone_) return false;
    int c = Get();
    while (IsBlank(c)) c = Get();
    if (c == '\n' || c == kEnd) {
        lineDone_ = true;
        return false;
    }
    for (; c != kEnd && c != '\n' && !IsBlank(c); c = Get()) {
        ++word.length;
        if (word.head.size() < kHeadBytes) word.head += static_cast<char>(c);
        if (!word.allDigits) continue;
        if (!IsDigit(c)) {
            word.allDigits = false;
            word.digits.clear();
            word.digits.shrink_to_fit();
        } else if (c != '0' || !word.digits.empty()) {
            word.digits += static_cast<char>(c);
        }
    }
    if (c == '\n' || c == kEnd) lineDone_ = true;
    return true;
}

void KeyScriptReader::SkipLine() {
    if (lineDone_) return;
    for (int c = Get(); c != '\n' && c != kEnd; c = Get()) {}
    lineDone_ = true;
}

std::string TooLongMessage() { return "the key script is longer than " + std::to_string(kMaxKeyScriptBytes) + " bytes"; }

void KeyScriptReader::Fail(std::string message) {
    if (!fault_) fault_ = KeyScriptError{lineNo_, std::move(message)};
}

namespace {

// The two numbers as written: a longer one is larger, and of two as long the
// first digit that differs decides, so polls past any count still compare.
bool DigitsBelow(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

void KeyScriptReader::StartLine() {
    const int c = Get();
    if (c == kEnd) {
        atEnd_ = true;
        return;
    }
    Unget(c);
    ++lineNo_;
    lineDone_ = false;

    Word first;
    if (!ReadWord(first)) return;  // a blank line
    if (first.head[0] == '#') {
        ReadComment(first);
        SkipLine();
        return;
    }
    if (!first.allDigits) return Fail("poll " + PrintableQuote(first.head) + " is not a whole number >= 0");
    if (DigitsBelow(first.digits, lastPoll_.digits)) {
        return Fail("poll " + PrintableQuote(first.head) + " is below the previous line's " +
                    PrintableQuote(lastPoll_.head));
    }
    pollCount_ = PollCount(first.digits);
    if (endPolls_ >= 0 && pollCount_ > endPolls_) {
        return Fail("poll " + PrintableQuote(first.head) + " is past the end line's " + std::to_string(endPolls_));
    }
    lastPoll_ = std::move(first);
    inKeyLine_ = true;
    lineHasKey_ = false;
    lineMs_ = std::exchange(pendingMs_, -1);
}

// "# ms N" and "# end polls N" of a recording; anything else is a comment.
void KeyScriptReader::ReadComment(const Word& hash) {
    if (hash.head != "#") return;
    Word what, value;
    if (!ReadWord(what) || !ReadWord(value)) return;
    auto is = [](const Word& w, std::string_view text) { return w.length == text.size() && w.head == text; };
    auto number = [](const Word& w) { return w.allDigits && w.length > 0; };
    if (is(what, "end") && is(value, "polls")) {
        Word count;
        if (!ReadWord(count) || !number(count)) return;
        // The run went on at least to its last key.
        const int64_t end = PollCount(count.digits);
        if (end < pollCount_) {
            return Fail("end polls " + PrintableQuote(count.head) + " is below the last key's poll " +
                        PrintableQuote(lastPoll_.head));
        }
        endPolls_ = end;
    } else if (is(what, "ms") && number(value)) {
        pendingMs_ = PollCount(value.digits);
    }
}

void KeyScriptReader::ReadKeyWord() {
    Word word;
    if (!ReadWord(word)) {
        inKeyLine_ = false;
        if (!lineHasKey_) Fail("poll " + PrintableQuote(lastPoll_.head) + " has no key");
        return;
    }
    lineHasKey_ = true;
    waitingFirst_ = 0;
    if (word.allDigits) {
        // At most three digits once the leading zeros are gone, and then 255 at most.
        if (word.digits.size() > 3 || PollCount(word.digits) > 255)
            return Fail("code " + PrintableQuote(word.head) + " is above 255");
        waiting_[0] = {pollCount_, static_cast<uint8_t>(PollCount(word.digits))};
        waitingCount_ = 1;
        return;
    }
    if (word.length <= kHeadBytes) {
        for (const KeyName& k : kKeyNames) {
            if (word.head != k.name) continue;
            // An extended key is 0 and then its scan code.
            waitingCount_ = 0;
            if (k.extended) waiting_[waitingCount_++] = {pollCount_, kExtendedPrefix};
            waiting_[waitingCount_++] = {pollCount_, k.code};
            return;
        }
    }
    const auto c = static_cast<unsigned char>(word.head[0]);
    if (word.length == 1 && c >= 0x20 && c < 0x7F) {
        waiting_[0] = {pollCount_, c};
        waitingCount_ = 1;
        return;
    }
    Fail("unknown key " + PrintableQuote(word.head));
}

const ScriptedKey* KeyScriptReader::Peek() {
    while (waitingCount_ == 0) {
        if (fault_ || atEnd_) return nullptr;
        if (inKeyLine_) {
            ReadKeyWord();
        } else {
            StartLine();
        }
    }
    return &waiting_[waitingFirst_];
}

void KeyScriptReader::Take() {
    if (waitingCount_ == 0) return;
    ++waitingFirst_;
    --waitingCount_;
}

void KeyScriptReader::SkipRest() {
    while (Peek() != nullptr) Take();
}

std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in, KeyScriptTimes* times) {
    KeyScriptReader reader(in);
    std::vector<ScriptedKey> keys;
    while (const ScriptedKey* key = reader.Peek()) {
        keys.push_back(*key);
        if (times != nullptr) times->ms.push_back(reader.PeekMs());
        reader.Take();
    }
    if (reader.Fault()) return *reader.Fault();
    if (times != nullptr) times->endPolls = reader.EndPolls();
    return keys;
}

}  // namespace spaceduel
