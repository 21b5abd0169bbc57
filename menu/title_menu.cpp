/*
 * Runs the title menu as a loop of draw, read a key, act. The constructor brings the given choices
 * into range and picks the lines to offer; Run then moves the cursor or changes values in result_,
 * the one record that becomes the answer. Taking a line either ends the menu through Play or
 * Leave, or opens another screen and folds what it returns into result_. Page rebuilds the
 * picture's data from that state each time round, so a change shows on the next pass.
 */
#include "menu/title_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "menu/friend_screen.h"
#include "menu/keys_screen.h"
#include "menu/line_entry.h"
#include "menu/menu_keys.h"
#include "menu/menu_page.h"
#include "menu/watch_choice.h"

namespace spaceduel {

namespace {

struct Line {
    TitleLine line;
    const char* label;
};
// This order is the order on screen. Quit must stay last and be offered without condition, because
// Esc finds it by position.
constexpr Line kLines[kTitleLineCount] = {
    {TitleLine::TwoPlayers, "two players at one keyboard"},
    {TitleLine::Computer, "one player against the computer"},
    {TitleLine::Level, "    the computer plays at"},
    {TitleLine::Seat, "    the computer plays"},
    {TitleLine::Host, "play a friend on this network: host"},
    {TitleLine::Join, "play a friend on this network: join"},
    {TitleLine::Friend, "play a friend"},
    {TitleLine::Watch, "watch a recording"},
    {TitleLine::Keys, "keys"},
    {TitleLine::Sound, "sound"},
    {TitleLine::Flashing, "reduced flashing"},
    {TitleLine::Quit, "quit"},
};

constexpr const char* kHint = "up and down choose - left and right change - enter or space takes it";

// The line a way to play is started from.
TitleLine LineOf(MenuMode mode) {
    switch (mode) {
        case MenuMode::TwoPlayers: return TitleLine::TwoPlayers;
        case MenuMode::Computer: return TitleLine::Computer;
        case MenuMode::Host: return TitleLine::Host;
        case MenuMode::Join: return TitleLine::Join;
        case MenuMode::MakeRoom:
        case MenuMode::JoinRoom:
        case MenuMode::WatchRoom: return TitleLine::Friend;
        case MenuMode::Watch: return TitleLine::Watch;
        case MenuMode::Quit: return TitleLine::Quit;
    }
    // Reached only by a value outside the enum; every named mode returns above.
    return TitleLine::TwoPlayers;
}

class TitleMenu {
public:
    // Both arguments are kept by reference and must outlive the menu. The level is clamped because
    // it indexes kMenuLevels, and the seat is made 1 or 2 because Change swaps it by subtraction:
    // any seat but 1 becomes 2.
    TitleMenu(const MenuInput& input, const MenuDevice& device) : input_(input), device_(device) {
        result_.choices = input.choices;
        result_.choices.level = std::clamp(result_.choices.level, 0, kMenuLevelCount - 1);
        if (result_.choices.computerSeat != 1) result_.choices.computerSeat = 2;
        result_.volume = std::clamp(input.volume, 0, 100);
        result_.reducedFlashing = input.reducedFlashing;
        result_.keys = input.keys;
        result_.padButtons = input.padButtons;
        const MenuOffers& o = input.offers;
        for (const Line& l : kLines) {
            // Each clause can hold back only its own line, so two players, the computer's lines,
            // flashing and quit are in every menu and the list is never empty.
            const bool offered = ((l.line != TitleLine::Host && l.line != TitleLine::Join) || o.network) &&
                                 (l.line != TitleLine::Friend || o.rooms) &&
                                 (l.line != TitleLine::Watch || o.watching) &&
                                 (l.line != TitleLine::Sound || o.volume) && (l.line != TitleLine::Keys || o.keys);
            if (offered) lines_.push_back(l);
        }
        const TitleLine opening = LineOf(input.choices.mode);
        for (size_t i = 0; i < lines_.size(); ++i) {
            // When the line of the last mode is not offered, nothing matches and the cursor stays
            // on the first line.
            if (lines_[i].line == opening) lit_ = static_cast<int>(i);
        }
        notice_ = input.notice;
    }

    MenuResult Run() {
        for (;;) {
            DrawMenuPage(Page());
            const MenuKey key = ReadMenuKey();
            if (key.move == MenuMove::Quit) return Leave();
            // A notice lasts for one key. It is cleared before the key acts, so that one set by
            // Take is still there for the next drawing.
            notice_.clear();
            switch (key.move) {
                case MenuMove::Up: lit_ = (lit_ + Count() - 1) % Count(); break;
                case MenuMove::Down: lit_ = (lit_ + 1) % Count(); break;
                case MenuMove::Left: Change(-1); break;
                case MenuMove::Right: Change(+1); break;
                // Esc goes to "quit", so that a second one leaves.
                case MenuMove::Back:
                    if (Lit() == TitleLine::Quit) return Leave();
                    lit_ = Count() - 1;
                    break;
                case MenuMove::Take:
                    // Take has already filled in result_, for leaving as well as for playing.
                    if (Take()) return result_;
                    break;
                default: break;
            }
        }
    }

private:
    int Count() const { return static_cast<int>(lines_.size()); }
    TitleLine Lit() const { return lines_[static_cast<size_t>(lit_)].line; }

    MenuPage Page() const {
        MenuPage page;
        page.title = "spaceduel";
        // The rows follow lines_ one for one, so lit_ is the right index in both.
        for (const Line& l : lines_) page.rows.push_back({l.label, Value(l.line)});
        page.lit = lit_;
        page.hint = kHint;
        page.notice = notice_;
        return page;
    }

    std::string Value(TitleLine line) const {
        const MenuChoices& c = result_.choices;
        switch (line) {
            case TitleLine::Level: return std::string(kMenuLevels[c.level]) + " level";
            case TitleLine::Seat: return c.computerSeat == 1 ? "player 1" : "player 2";
            case TitleLine::Join: return c.joinAddress.empty() ? "type address/code" : c.joinAddress;
            case TitleLine::Sound: return result_.volume == 0 ? "off" : "volume " + std::to_string(result_.volume);
            case TitleLine::Flashing: return result_.reducedFlashing ? "on" : "off";
            default: return "";
        }
    }

    // Left (-1) or right (+1) on a line with a value.
    void Change(int by) {
        MenuChoices& c = result_.choices;
        switch (Lit()) {
            // The count is added before the remainder so that left from level 0 gives the last
            // level, not -1.
            case TitleLine::Level: c.level = (c.level + kMenuLevelCount + by) % kMenuLevelCount; break;
            // 3 - 1 is 2 and 3 - 2 is 1, so either direction swaps the seats.
            case TitleLine::Seat: c.computerSeat = 3 - c.computerSeat; break;
            // The volume stops at its ends instead of wrapping: 95 goes up to 100, and the next
            // press down gives 90.
            case TitleLine::Sound: result_.volume = std::clamp(result_.volume + by * kVolumeStep, 0, 100); break;
            case TitleLine::Flashing: result_.reducedFlashing = !result_.reducedFlashing; break;
            default: break;
        }
    }

    MenuResult Leave() {
        // The mode within choices is left alone, so the way last played is not replaced by
        // quitting.
        result_.mode = MenuMode::Quit;
        return result_;
    }

    // Sets the mode both as the answer and as the choice to remember. It returns result_ itself,
    // not a copy, so a caller can add an invitation or a file name to the same record.
    MenuResult& Play(MenuMode mode) {
        result_.mode = mode;
        result_.choices.mode = mode;
        return result_;
    }

    // Enter or space on the lit line; true when the menu is over.
    bool Take() {
        switch (Lit()) {
            case TitleLine::TwoPlayers: Play(MenuMode::TwoPlayers); return true;
            case TitleLine::Computer: Play(MenuMode::Computer); return true;
            case TitleLine::Host: Play(MenuMode::Host); return true;
            case TitleLine::Join: {
                // The line is typed over the current page, with the address already held passed
                // in. Ending it in any way but Taken keeps that address.
                const TypedLine typed = TypeLine(Page(), result_.choices.joinAddress, device_);
                if (typed.end == TypedLine::End::Quit) {
                    Leave();
                    return true;
                }
                if (typed.end != TypedLine::End::Taken) return false;
                // Stored before the test for empty, so a line taken empty clears the old address
                // and the menu stays open with a notice.
                result_.choices.joinAddress = typed.text;
                if (typed.text.empty()) {
                    notice_ = "type the address of the machine that hosts";
                    return false;
                }
                Play(MenuMode::Join);
                return true;
            }
            case TitleLine::Friend: {
                const FriendChoice choice = ChooseFriendWay(device_);
                if (choice.end == FriendChoice::End::Quit) {
                    Leave();
                    return true;
                }
                if (choice.end == FriendChoice::End::MakeRoom) Play(MenuMode::MakeRoom);
                if (choice.end == FriendChoice::End::Join) Play(MenuMode::JoinRoom).invitation = choice.typed;
                if (choice.end == FriendChoice::End::WatchRoom) Play(MenuMode::WatchRoom).watchedRoom = choice.typed;
                // Only Back returns to the menu; each other end left here has set its mode above.
                return choice.end != FriendChoice::End::Back;
            }
            case TitleLine::Watch: {
                // Without a list to choose from, watching starts at once and no file is named
                // here.
                if (!input_.offers.recordingList) {
                    Play(MenuMode::Watch);
                    return true;
                }
                const WatchChoice choice = ChooseRecording(input_.recordings, device_);
                if (choice.end == WatchChoice::End::Quit) {
                    Leave();
                    return true;
                }
                if (choice.end != WatchChoice::End::Chosen) return false;
                Play(MenuMode::Watch).watchFile = choice.file;
                return true;
            }
            case TitleLine::Keys: {
                PlayerKeys keys{result_.keys, result_.padButtons};
                const bool stay = RunKeysScreen(keys, device_);
                // Copied back before looking at how the screen ended, so new keys are in the
                // result even when the player quits from there.
                result_.keys = keys.keys;
                result_.padButtons = keys.padButtons;
                if (!stay) {
                    Leave();
                    return true;
                }
                return false;
            }
            case TitleLine::Level:
            case TitleLine::Seat:
            case TitleLine::Flashing: Change(+1); return false;
            case TitleLine::Sound:
                // A switch between off and full: at 40 a press gives 0 and the next gives 100, as
                // the earlier volume is not kept.
                result_.volume = result_.volume == 0 ? 100 : 0;
                return false;
            case TitleLine::Quit: Leave(); return true;
        }
        return false;
    }

    const MenuInput& input_;
    const MenuDevice& device_;
    std::vector<Line> lines_;  // those offered, top to bottom; "quit" the last
    MenuResult result_;
    int lit_ = 0;
    std::string notice_;
};

}  // namespace

MenuResult RunTitleMenu(const MenuInput& input, const MenuDevice& device) { return TitleMenu(input, device).Run(); }

}  // namespace spaceduel
