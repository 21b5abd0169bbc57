#pragma once
// The mind in one seat: what it presses on each screen. Every pilot plays
// the hangar the same way (it walks to the class it wants and confirms it,
// walks the shop's menu to each item of its list and buys it, then rests on
// "Done"); pilots differ in the class, the list and the duel.
//
// A pilot looks only at what the screens show: the ships' places, headings
// and gauges, projectiles in flight, the class each side shows, its own
// shop cursor; never the random generator. It gives a bounded number of
// presses on each hangar screen, so it never holds a screen up.

#include <cstdint>
#include <optional>
#include <vector>

#include "computer/computer_options.h"
#include "core/default_keys.h"
#include "core/duel_rules.h"
#include "core/game_data.h"
#include "core/random.h"
#include "core/run_status.h"

namespace spaceduel {

// A duel decision: an act, pressed `times` times in a row a press gap apart
// (a person who sees the target three turns away presses three times).
struct Plan {
    Action act;
    int times = 1;
    // Timed to a beat the pilot keeps itself (its own shield running out),
    // not an answer to something seen: pressed after the mean reaction.
    bool timed = false;
};

// The most presses a pilot gives on one hangar screen.
inline constexpr int kMostPressesPerScreen = 80;

class Pilot {
public:
    // `player` is 1 or 2; `seed` is the pilot's own, for its own choices.
    Pilot(int player, uint32_t seed);
    virtual ~Pilot() = default;
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    int Player() const { return player_; }

    // The next act on the blocking screen the run is on; none when the pilot
    // has nothing to do there.
    std::optional<Action> HangarAct();
    // The key that moves on a screen that waits for anybody's: the controls
    // screen, the wait after a duel, a selection where both ships are kept.
    // Given by one computer when no person sits in the other seat.
    std::optional<Action> GoOnAct();

    // The duel, at poll `poll`: what to press now, or none. Called at the
    // pilot's own pace.
    virtual std::optional<Plan> DuelAct(int64_t poll) = 0;
    // The polls from a decision to its press, and the least from one press
    // to the next.
    virtual Reflexes Pace() const = 0;
    // This decision's polls to its press, and this press's gap to the next:
    // the pace's, spread as a person's are where the pace has a floor.
    int64_t ReactionPolls();
    int64_t GapPolls();

    // What the pilot hears of the duel beyond its looks: the duel began at
    // `poll` (its ticks come every kPollsPerTick polls from there); its own
    // press of `act` was read; the opponent's press of a weapon was read,
    // and its shot is drawn from where the ship is.
    virtual void DuelBegins(int64_t /*poll*/) {}
    virtual void Pressed(Action /*act*/, int64_t /*poll*/) {}
    virtual void OpponentFires(WeaponMount /*mount*/, int64_t /*poll*/) {}
    // The opponent's press of special `which` (1 or 2) was read; what it did
    // shows on the ship when it is next drawn.
    virtual void OpponentSpecial(int /*which*/, int64_t /*poll*/) {}

    // The class to buy when the pilot has none: ClassNone leaves it to the pilot.
    // A pilot left to choose chooses afresh each time it must buy a ship.
    void WantClass(int cls) { givenClass_ = wantedClass_ = cls; }

protected:
    // The class the pilot would buy, before money is looked at: the one
    // wanted, else one of its own.
    int ChosenClass();
    // The class it chooses when none is wanted, once per selection screen:
    // one of its own chance.
    virtual int ClassOfItsOwn() { return ClassStarFighter + Draw(kClassCount); }
    // The items to buy, in order, for the ship as it enters the shop.
    virtual std::vector<int16> ShoppingList(const Ship& ship, int16 money) = 0;

    const Ship& Own() const;
    const Ship& Opponent() const;
    int Draw(int n) { return own_.Next(n); }  // the pilot's own chance

    int wantedClass_ = 0;
    int givenClass_ = 0;

private:
    struct ScreenMark {
        Phase phase = Phase::Startup;
        int round = -1;
        bool operator==(const ScreenMark&) const = default;
    };
    void NoteScreen();
    std::optional<Action> SelectionAct();
    std::optional<Action> ShopAct();

    int player_;
    RandomGenerator own_;
    ScreenMark screen_;
    int presses_ = 0;
    bool fixed_ = false;
    bool planned_ = false;
    std::vector<int16> list_;
    size_t bought_ = 0;
    int cursor_ = 1;
};

// Which shop line the player's cursor mark shows on the screen, 1..18; none
// when no single line shows it.
std::optional<int> ShopCursorShown(int player);

}  // namespace spaceduel
