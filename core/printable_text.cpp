/*
 * Escapes text byte by byte; the two shortened forms cut the input first and escape afterwards, so
 * no escape is ever split.
 */
#include "core/printable_text.h"

namespace spaceduel {

namespace {

constexpr size_t kMaxQuoted = 40;

}  // namespace

std::string PrintableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so a byte from 0x80 up cannot give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F && ch != '\'' && ch != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string PrintablePrefix(std::string_view text, size_t bytes) {
    std::string out = PrintableText(text.substr(0, bytes));
    if (text.size() > bytes) out += "...";
    return out;
}

std::string PrintableQuote(std::string_view text) {
    // The limit counts input bytes: 40 escaped ones fill 160 characters between the quotes.
    std::string out = "'" + PrintableText(text.substr(0, kMaxQuoted)) + "'";
    if (text.size() > kMaxQuoted) out += "...";
    return out;
}

}  // namespace spaceduel
