#pragma once
// The computer's hangar: the class it buys and what it shops for, as a
// person who has watched the other ship would choose them. It remembers
// what the hangar screens and the duels showed of that ship from round to
// round (its weapons and reach, whether it went unseen, shielded or fired
// homing weapons) and which of its own classes that ship has destroyed.

#include <functional>
#include <vector>

#include "core/game_data.h"

namespace spaceduel {

// What a level does in the hangar.
struct HangarSkill {
    bool shops;     // buys to a plan (else walks straight to "Done")
    bool closesIn;  // quick enough to meet a laser it cannot outreach close in
};

// What has been seen of the other ship, kept from round to round.
struct FoeSeen {
    bool hides = false;                  // went unseen (Disappear)
    bool shields = false;                // raised a Plasma Shield
    bool homes = false;                  // fired a missile or a futon
    int lostWith[kClassCount + 1] = {};  // own ships of each class it destroyed
};

class HangarChoices {
public:
    explicit HangarChoices(HangarSkill skill) : skill_(skill) {}

    const FoeSeen& Seen() const { return seen_; }

    // A duel begins with `own` against `foe` as the arena first draws them.
    void DuelBegins(const Ship& own, const Ship& foe);
    // The other ship, as drawn, pressed special `which` (1 or 2).
    void FoeSpecial(const Ship& foe, int which);
    // The other ship fired a weapon of `kind`.
    void FoeFires(int16 kind);
    // The own ship of the last duel was destroyed.
    void ShipLost();

    // The class to buy with `money`: the one that best meets what has been
    // seen, often, and now and then another it can afford; `draw(n)` is
    // the pilot's own chance, 0..n-1.
    int ClassToBuy(int16 money, const std::function<int(int)>& draw) const;

    // The items to buy, in order, for `ship` as it enters the shop with
    // `money`, against `foe` as the shop shows it.
    std::vector<int16> ShoppingList(const Ship& ship, const Ship& foe, int16 money) const;

private:
    // Whether the other ship fights where a laser cannot be laid on it: it
    // has been seen to go unseen or to shield, or it homes on the own ship
    // from out of reach (its mounts show a launcher or a futon in the shop).
    bool HardToAimAt(const Ship* foe) const;
    // Whether it has been seen to fire homing weapons, or its mounts show one.
    bool Homes(const Ship* foe) const;

    HangarSkill skill_;
    FoeSeen seen_;
    int16 lastClass_ = ClassNone;  // the own class of the last duel
};

}  // namespace spaceduel
