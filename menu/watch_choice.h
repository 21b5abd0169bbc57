#pragma once
// The menu's screen of recordings to watch: the newest listed by the time
// they were played, and any other file by its name.

#include <optional>
#include <string>
#include <vector>

#include "menu/menu_choices.h"
#include "menu/menu_device.h"

namespace spaceduel {

// At most this many recordings are listed.
inline constexpr int kListedRecordings = 10;

struct WatchChoice {
    enum class End { Chosen, Back, Quit } end = End::Back;
    std::string file;  // for Chosen
};

WatchChoice ChooseRecording(const std::vector<RecordingEntry>& recordings, const MenuDevice& device);

}  // namespace spaceduel
