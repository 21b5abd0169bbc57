#include "menu/friend_screen.h"

#include "menu/line_entry.h"
#include "menu/menu_keys.h"
#include "menu/menu_page.h"

namespace spaceduel {

FriendChoice ChooseFriendWay(const MenuDevice& device, const std::function<std::string(const std::string&)>& check) {
    constexpr int kMake = 0, kJoin = 1, kBack = 2;
    MenuPage page;
    page.title = "play a friend";
    page.rows = {{"make a room", "for your friend"},
                 {"join a room", "type the invitation"},
                 {"back", ""}};
    page.hint = "up and down choose - enter or space takes it - esc goes back";
    std::string typed;
    for (;;) {
        DrawMenuPage(page);
        const MenuKey key = ReadMenuKey();
        const int rows = static_cast<int>(page.rows.size());
        page.notice.clear();
        switch (key.move) {
            case MenuMove::Up: page.lit = (page.lit + rows - 1) % rows; break;
            case MenuMove::Down: page.lit = (page.lit + 1) % rows; break;
            case MenuMove::Back: return {FriendChoice::End::Back, {}};
            case MenuMove::Quit: return {FriendChoice::End::Quit, {}};
            case MenuMove::Take: {
                if (page.lit == kBack) return {FriendChoice::End::Back, {}};
                if (page.lit == kMake) return {FriendChoice::End::MakeRoom, {}};
                page.rows[kJoin].value.clear();
                const TypedLine line = TypeLine(page, typed, device);
                page.rows[kJoin].value = "type the invitation";
                if (line.end == TypedLine::End::Quit) return {FriendChoice::End::Quit, {}};
                if (line.end != TypedLine::End::Taken) break;
                typed = line.text;
                page.notice = check(typed);
                if (page.notice.empty()) return {FriendChoice::End::Join, typed};
                break;
            }
            default: break;
        }
    }
}

}  // namespace spaceduel
