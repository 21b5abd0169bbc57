#include "platform/web/dom_key_codes.h"

namespace spaceduel {

namespace {

struct NamedKey {
    std::string_view code;
    int usage;
};

// Keys other than the letters, the digit row, F1..F12 and the keypad's
// digits, which are numbered in runs below.
constexpr NamedKey kNamed[] = {
    {"Enter", 40},          {"Escape", 41},
    {"Backspace", 42},      {"Tab", 43},
    {"Space", 44},          {"Minus", 45},
    {"Equal", 46},          {"BracketLeft", 47},
    {"BracketRight", 48},   {"Backslash", 49},
    {"IntlHash", 50},       {"Semicolon", 51},
    {"Quote", 52},          {"Backquote", 53},
    {"Comma", 54},          {"Period", 55},
    {"Slash", 56},          {"CapsLock", 57},
    {"PrintScreen", 70},    {"ScrollLock", 71},
    {"Pause", 72},          {"Insert", 73},
    {"Home", 74},           {"PageUp", 75},
    {"Delete", 76},         {"End", 77},
    {"PageDown", 78},       {"ArrowRight", 79},
    {"ArrowLeft", 80},      {"ArrowDown", 81},
    {"ArrowUp", 82},        {"NumLock", 83},
    {"NumpadDivide", 84},   {"NumpadMultiply", 85},
    {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"NumpadEnter", 88},    {"NumpadDecimal", 99},
    {"IntlBackslash", 100}, {"ContextMenu", 101},
    {"NumpadEqual", 103},   {"ControlLeft", 224},
    {"ShiftLeft", 225},     {"AltLeft", 226},
    {"MetaLeft", 227},      {"ControlRight", 228},
    {"ShiftRight", 229},    {"AltRight", 230},
    {"MetaRight", 231},     {"OSLeft", 227},
    {"OSRight", 231},
};

// A name of the form PREFIX and one character from `first` on: its place
// in that run, or -1.
int InRun(std::string_view code, std::string_view prefix, char first, char last) {
    if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
    const char c = code.back();
    return c >= first && c <= last ? c - first : -1;
}

}  // namespace

int HidUsageOfDomCode(std::string_view code) {
    if (const int i = InRun(code, "Key", 'A', 'Z'); i >= 0) return 4 + i;
    // The digit row runs 1..9, 0, as do the keypad's digits.
    if (const int i = InRun(code, "Digit", '1', '9'); i >= 0) return 30 + i;
    if (code == "Digit0") return 39;
    if (const int i = InRun(code, "Numpad", '1', '9'); i >= 0) return 89 + i;
    if (code == "Numpad0") return 98;
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? 57 + n : 0;
    }
    for (const NamedKey& k : kNamed) {
        if (k.code == code) return k.usage;
    }
    return 0;
}

}  // namespace spaceduel
