#pragma once
// The title menu's memory in the page's storage, as menu/menu_memory.h
// writes it: read at the start of every run, kept whenever the menu changes
// it.

#include <string>

#include "menu/menu_memory.h"

namespace spaceduel {

// What the page keeps; each line of it that cannot be read goes to the
// browser's console, and that choice keeps its default.
MenuMemory PageMemory();

// Keeps `memory` for every run after this one: empty, or the one line that
// says the browser keeps it only until the page closes.
std::string KeepPageMemory(const MenuMemory& memory);

}  // namespace spaceduel
