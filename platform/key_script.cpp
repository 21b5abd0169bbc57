#include "platform/key_script.h"

#include <cctype>
#include <limits>
#include <sstream>

#include "core/key_codes.h"

namespace spaceduel {

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The codes a name gives: an extended key is 0 and then its scan code.
bool NamedCodes(const std::string& word, std::vector<uint8_t>& codes) {
    for (const KeyName& k : kKeyNames) {
        if (word != k.name) continue;
        if (k.extended) codes.push_back(kExtendedPrefix);
        codes.push_back(k.code);
        return true;
    }
    return false;
}

// "# ms N" and "# end polls N" of a recording; anything else is a comment.
void ReadTimeComment(const std::string& text, int64_t& pendingMs, KeyScriptTimes& times) {
    std::istringstream words(text);
    std::string hash, what, value, extra;
    words >> hash >> what >> value;
    if (hash != "#") return;
    if (what == "end" && value == "polls") {
        words >> extra;
        if (AllDigits(extra)) times.endPolls = PollCount(extra);
    } else if (what == "ms" && AllDigits(value)) {
        pendingMs = PollCount(value);
    }
}

}  // namespace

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

std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in, KeyScriptTimes* times) {
    std::vector<ScriptedKey> keys;
    int64_t pendingMs = -1;  // the time of the next line's keys
    std::string text;
    int64_t lineNo = 0;
    int64_t lastPoll = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::string word;
        if (!(words >> word)) continue;
        if (word[0] == '#') {
            if (times != nullptr) ReadTimeComment(text, pendingMs, *times);
            continue;
        }

        if (!AllDigits(word)) return KeyScriptError{lineNo, "poll '" + word + "' is not a whole number >= 0"};
        const int64_t poll = PollCount(word);
        if (poll < lastPoll)
            return KeyScriptError{lineNo, "poll " + word + " is below the previous line's " + std::to_string(lastPoll)};
        lastPoll = poll;

        int keysOnLine = 0;
        while (words >> word) {
            ++keysOnLine;
            if (AllDigits(word)) {
                const int64_t code = PollCount(word);  // the same digits, read the same way
                if (code > 255) return KeyScriptError{lineNo, "code '" + word + "' is above 255"};
                keys.push_back({poll, static_cast<uint8_t>(code)});
            } else if (std::vector<uint8_t> codes; NamedCodes(word, codes)) {
                for (uint8_t code : codes) keys.push_back({poll, code});
            } else if (word.size() == 1 && std::isprint(static_cast<unsigned char>(word[0]))) {
                keys.push_back({poll, static_cast<uint8_t>(word[0])});
            } else {
                return KeyScriptError{lineNo, "unknown key '" + word + "'"};
            }
        }
        if (keysOnLine == 0) return KeyScriptError{lineNo, "poll " + std::to_string(poll) + " has no key"};
        if (times != nullptr) {
            times->ms.resize(keys.size(), pendingMs);
            pendingMs = -1;
        }
    }
    return keys;
}

}  // namespace spaceduel
