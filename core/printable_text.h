#pragma once
// Text from outside the game (an argument, a file name, a line of a file, a
// folder from the environment) made safe to put in a message: nothing it
// holds can move the cursor, ring the bell or run on for pages.

#include <string>
#include <string_view>

namespace spaceduel {

// `text` with every byte outside printable ASCII, and the quote and the
// backslash themselves, written as \xNN (two upper-case hex digits), so the
// result can always be read back byte for byte. Nothing is cut: for paths
// the game found itself, whose length is the system's business.
std::string PrintableText(std::string_view text);

// A message of someone else's that may hold outside text (a library's):
// printable as above, at most its first `bytes` bytes, then "..." when it
// was longer.
std::string PrintablePrefix(std::string_view text, size_t bytes);

// What a player typed or a file held: `text` made printable as above,
// between single quotes, at most its first 40 bytes, followed by "..." when
// it was longer.
std::string PrintableQuote(std::string_view text);

}  // namespace spaceduel
