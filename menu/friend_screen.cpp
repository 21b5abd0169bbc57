/*
 * Runs a four-row menu in a loop of draw, read and act, and returns how the player left it. Making
 * a room or going back returns at once; the two typing rows go through TypeLine and then a check
 * by the device, and only an accepted line leaves the screen.
 */
#include "menu/friend_screen.h"

#include "menu/line_entry.h"
#include "menu/menu_keys.h"
#include "menu/menu_page.h"

namespace spaceduel {

// Both room checks are called without testing that they are set, so the device must supply them.
FriendChoice ChooseFriendWay(const MenuDevice& device) {
    // The rows; "join a room" (1) and "watch a room" each type a line.
    constexpr int kMake = 0, kWatch = 2, kBack = 3;
    MenuPage page;
    page.title = "play a friend";
    page.rows = {{"make a room", "for your friend"},
                 {"join a room", "type the invitation"},
                 {"watch a room", "type the room's code"},
                 {"back", ""}};
    page.hint = "up and down choose - enter or space takes it - esc goes back";
    // Indexed by row number: rows 1 and 2 use their entries, 0 stays empty. A refused line is kept
    // here to be corrected.
    std::string typed[kBack];  // each typing row's line, as last typed
    for (;;) {
        DrawMenuPage(page);
        const MenuKey key = ReadMenuKey();
        const int rows = static_cast<int>(page.rows.size());
        // Cleared only after a key is read, so a refusal stays visible until then.
        page.notice.clear();
        switch (key.move) {
            // Adding rows keeps the remainder from going negative: from row 0, (0 + 4 - 1) % 4
            // gives 3.
            case MenuMove::Up: page.lit = (page.lit + rows - 1) % rows; break;
            case MenuMove::Down: page.lit = (page.lit + 1) % rows; break;
            case MenuMove::Back: return {FriendChoice::End::Back, {}};
            case MenuMove::Quit: return {FriendChoice::End::Quit, {}};
            case MenuMove::Take: {
                const int row = page.lit;
                if (row == kBack) return {FriendChoice::End::Back, {}};
                if (row == kMake) return {FriendChoice::End::MakeRoom, {}};
                const std::string shown = page.rows[row].value;
                page.rows[row].value.clear();
                // The page is passed by value, so the typing appears only in TypeLine's copy.
                const TypedLine line = TypeLine(page, typed[row], device);
                page.rows[row].value = shown;
                if (line.end == TypedLine::End::Quit) return {FriendChoice::End::Quit, {}};
                // After Esc the earlier typed line is still in place for the next try.
                if (line.end != TypedLine::End::Taken) break;
                typed[row] = line.text;
                const bool watching = row == kWatch;
                page.notice = (watching ? device.checkWatchedRoom : device.checkInvitation)(typed[row]);
                if (page.notice.empty())
                    return {watching ? FriendChoice::End::WatchRoom : FriendChoice::End::Join, typed[row]};
                break;
            }
            default: break;
        }
    }
}

}  // namespace spaceduel
