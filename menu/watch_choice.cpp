/*
 * Lets the player pick a recording from a list or type a file's name. The rows are built once, and
 * the loop then moves the cursor over them until a choice, going back or quitting returns. What a
 * row does is told by its position alone, so the order of adding rows must match byName and back.
 */
#include "menu/watch_choice.h"

#include <algorithm>

#include "menu/line_entry.h"
#include "menu/menu_keys.h"
#include "menu/menu_page.h"

namespace spaceduel {

WatchChoice ChooseRecording(const std::vector<RecordingEntry>& recordings, const MenuDevice& device) {
    // The first entries are taken in the order given, with no sorting here. With 12 recordings,
    // rows 0 to 9 are files, byName is 10 and back is 11; with none, they are 0 and 1.
    const int listed = std::min(static_cast<int>(recordings.size()), kListedRecordings);
    const int byName = listed;
    const int back = listed + 1;
    MenuPage page;
    page.title = "watch a recording";
    for (int i = 0; i < listed; ++i) page.rows.push_back({recordings[static_cast<size_t>(i)].label, ""});
    page.rows.push_back({"a file by its name", ""});
    page.rows.push_back({"back", ""});
    page.hint = "up and down choose - enter or space watches - esc goes back";
    if (listed == 0) page.notice = "no recordings yet: a run is recorded as it is played";
    std::string typed;
    for (;;) {
        DrawMenuPage(page);
        const MenuKey key = ReadMenuKey();
        const int rows = static_cast<int>(page.rows.size());
        switch (key.move) {
            case MenuMove::Up: page.lit = (page.lit + rows - 1) % rows; break;
            case MenuMove::Down: page.lit = (page.lit + 1) % rows; break;
            case MenuMove::Back: return {WatchChoice::End::Back, {}};
            case MenuMove::Quit: return {WatchChoice::End::Quit, {}};
            case MenuMove::Take:
                if (page.lit == back) return {WatchChoice::End::Back, {}};
                if (page.lit < listed) return {WatchChoice::End::Chosen, recordings[static_cast<size_t>(page.lit)].path};
                if (page.lit == byName) {
                    const TypedLine line = TypeLine(page, typed, device);
                    if (line.end == TypedLine::End::Quit) return {WatchChoice::End::Quit, {}};
                    // A line left or taken empty chooses nothing, and the list is shown again.
                    if (line.end == TypedLine::End::Taken && !line.text.empty())
                        return {WatchChoice::End::Chosen, line.text};
                }
                break;
            default: break;
        }
    }
}

}  // namespace spaceduel
