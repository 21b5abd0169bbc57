/*
 * Turns a key script into one flat list of codes, each tagged with the poll of its line.
 * ParseKeyScript stops at the first fault and returns the error in place of the list, so a caller
 * never gets half a script. PollCount checks no characters itself; AllDigits has to pass a word
 * first.
 */
#include "tools/key_script.h"

#include <cctype>
#include <limits>
#include <map>
#include <sstream>

namespace spaceduel {

namespace {

const std::map<std::string, std::vector<uint8_t>>& KeyNames() {
    static const std::map<std::string, std::vector<uint8_t>> names = {
        {"Up", {0, 72}},   {"Down", {0, 80}}, {"Left", {0, 75}},  {"Right", {0, 77}},
        {"Home", {0, 71}}, {"End", {0, 79}},  {"PgUp", {0, 73}},  {"PgDn", {0, 81}},
        {"Enter", {13}},   {"Esc", {27}},     {"Space", {32}},    {"Ctrl-Q", {17}},
    };
    return names;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int64_t PollCount(const std::string& digits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (char c : digits) {
        const int d = c - '0';
        // Tested before multiplying, so v cannot overflow. With v at 922337203685477580, a last
        // digit 7 gives exactly kMax, while 8 makes the bound one smaller and returns kMax early.
        if (v > (kMax - d) / 10) return kMax;
        v = v * 10 + d;
    }
    return v;
}

std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in) {
    std::vector<ScriptedKey> keys;
    std::string text;
    int lineNo = 0;
    int64_t lastPoll = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::string word;
        // Only a '#' that starts the line's first word makes a comment; after a poll, a lone '#'
        // is a key.
        if (!(words >> word) || word[0] == '#') continue;

        if (!AllDigits(word)) return KeyScriptError{lineNo, "poll '" + word + "' is not a whole number >= 0"};
        const int64_t poll = PollCount(word);
        if (poll < lastPoll)
            return KeyScriptError{lineNo, "poll " + word + " is below the previous line's " + std::to_string(lastPoll)};
        lastPoll = poll;

        int keysOnLine = 0;
        while (words >> word) {
            ++keysOnLine;
            // Numbers are tried before single characters, so "5" means code 5 and not the
            // character '5', which has to be written as 53.
            if (AllDigits(word)) {
                const int64_t code = PollCount(word);  // the same digits, read the same way
                if (code > 255) return KeyScriptError{lineNo, "code '" + word + "' is above 255"};
                keys.push_back({poll, static_cast<uint8_t>(code)});
            } else if (auto it = KeyNames().find(word); it != KeyNames().end()) {
                for (uint8_t code : it->second) keys.push_back({poll, code});
            } else if (word.size() == 1 && std::isprint(static_cast<unsigned char>(word[0]))) {
                keys.push_back({poll, static_cast<uint8_t>(word[0])});
            } else {
                return KeyScriptError{lineNo, "unknown key '" + word + "'"};
            }
        }
        if (keysOnLine == 0) return KeyScriptError{lineNo, "poll " + std::to_string(poll) + " has no key"};
    }
    return keys;
}

}  // namespace spaceduel
