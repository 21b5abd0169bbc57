#include "platform/web/touch_keys.h"

#include "platform/pc/key_table.h"

namespace spaceduel {

// The key whose codes, unshifted, are the action's: found in the key table
// itself, so a touch gives the very codes its key gives.
TouchKey TouchKeyOf(int player, Action action) {
    const KeyCodes want = DefaultKeyCodes(player, action);
    for (int usage = 1; usage < usage::kLeftCtrl; ++usage) {
        if (!(TranslateKey(usage, KeyModifiers{}) == want)) continue;
        const bool letter = usage >= usage::kA && usage <= usage::kZ;
        return {usage, letter ? static_cast<char32_t>('a' + (usage - usage::kA)) : U'\0'};
    }
    return {};
}

}  // namespace spaceduel
