#pragma once
// A fingerprint of the run as it stands: everything the game keeps and the
// picture it shows. Two machines playing the same run have the same one at
// the same point of it; the first draw, key or pixel that differs changes it.

#include <cstdint>

namespace spaceduel {

uint64_t GameStateHash();

}  // namespace spaceduel
