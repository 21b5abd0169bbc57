#include "web/page_memory.h"

#include <algorithm>
#include <vector>

#include "platform/web/page_calls.h"

namespace spaceduel {

MenuMemory PageMemory() {
    // A text longer than any memory is cut a few bytes past the longest (at
    // a character's end), which the reading then refuses whole.
    const int size = std::min<int>(page_memory_size(), static_cast<int>(kMostMemoryBytes) + 8);
    std::vector<char> text(static_cast<size_t>(std::max(size, 1)), '\0');
    page_memory(text.data(), static_cast<int>(text.size()));
    const LoadedMenuMemory read = ReadMenuMemory(text.data());
    for (const std::string& problem : read.problems)
        page_memory_problem(("spaceduel: the menu's choices the page kept: " + problem).c_str());
    return read.memory;
}

std::string KeepPageMemory(const MenuMemory& memory) {
    if (page_keep_memory(MenuMemoryText(memory).c_str())) return "";
    return "the browser gives the page no storage: this lasts until the page closes";
}

}  // namespace spaceduel
