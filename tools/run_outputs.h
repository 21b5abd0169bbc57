#pragma once
// What a scripted run leaves behind: the game state as JSON, the screen as a
// PNG and the tone log as text.

#include <string>

#include "platform/headless/headless_platform.h"

namespace spaceduel {

// The state JSON of the replay contract, from the game data as it stands.
std::string StateJson(const HeadlessPlatform& pf);

// The shown frame as a 640 x 480 8-bit RGB PNG. False if it cannot be written.
bool WriteScreenPng(const HeadlessPlatform& pf, const std::string& path);

// One "ms<TAB>hz" line per ToneOn and ToneOff.
std::string ToneLogText(const HeadlessPlatform& pf);

}  // namespace spaceduel
