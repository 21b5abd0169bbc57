#pragma once
// A browser names a physical key by its DOM `code` ("KeyA", "ArrowUp",
// "Numpad7"), whatever the layout prints on it; the key table numbers keys
// by USB HID usage. This is the one translation between the two.

#include <string_view>

namespace spaceduel {

// The HID usage of the key the DOM calls `code`; 0 for a key the PC
// keyboard did not have.
int HidUsageOfDomCode(std::string_view code);

}  // namespace spaceduel
