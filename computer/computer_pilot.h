#pragma once
// The computer player: buys a class and a shop list that suit each other,
// and in the duel dodges what comes at it, keeps the distance at which its
// laser hurts more than the opponent's, turns the gun on the place the
// target will be when the press lands, and fires when enough of the shot
// would hit. The level sets its reflexes and how much of this it does.

#include <cstdint>
#include <optional>
#include <vector>

#include "computer/computer_options.h"
#include "computer/computer_platform.h"
#include "computer/duel_sight.h"
#include "computer/hangar_choices.h"
#include "computer/pilot.h"

namespace spaceduel {

class ComputerPilot : public Pilot {
public:
    ComputerPilot(int player, Level level, uint32_t seed);

    std::optional<Plan> DuelAct(int64_t poll) override;
    Reflexes Pace() const override { return reflexes_; }
    void DuelBegins(int64_t poll) override;
    void Pressed(Action act, int64_t poll) override;
    void OpponentFires(WeaponMount mount, int64_t poll) override;
    void OpponentSpecial(int which, int64_t poll) override;

protected:
    int ClassOfItsOwn() override;
    std::vector<int16> ShoppingList(const Ship& ship, int16 money) override;

private:
    // What a level does and does not do.
    struct Skill {
        bool shops;          // buys to a plan (else walks straight to "Done")
        bool dodges;         // meets incoming missiles and futons
        bool usesSpecials;   // shields, regenerates, bursts
        bool keepsDistance;  // fights from where the opponent's laser is weak
        double leastShare;   // the share of a shot that must land before it fires
        int aimSlop;         // degrees its aim may wander either way
        bool closesIn;       // meets a laser it cannot outreach with a quicker start, not more reach
    };
    static Skill SkillOf(Level level);

    // The ships as the pilot knows them: its own with its shield's time
    // counted from its own press, the opponent as the arena shows it.
    Ship SeenSelf(int64_t poll) const;
    Ship SeenFoe() const;
    // A turn that undoes the last one soon after is held back: no wiggle.
    std::optional<Plan> Steady(std::optional<Plan> plan, int64_t poll);

    // Forgets the last duel when this one is new.
    void NewDuelIfNew(int64_t poll);
    // A shot of its own that the hull bar shows landed places an unseen opponent.
    void NoteOwnHit(int64_t poll);
    // Its own missile and futon home on the opponent's centre: their drawn
    // steps and a hit they make show where an unseen opponent is.
    void NoteOwnProjectiles(int64_t poll);
    bool DrawsAway(Point meThen, Point target) const;
    std::optional<Plan> FollowAtItsSpeed(const Ship& me, Point meThen, Point target, double standoff) const;
    int ReactionTicks() const;
    int GapTicks() const;
    std::optional<Plan> Dodge(const Ship& me, Point meThen);
    std::optional<Plan> Attack(const Ship& me, const Ship& foe, Point meThen, Point target);
    std::optional<Plan> ToFiringSpot(const Ship& me, Point meThen, Point target, double standoff, double stopping,
                                     int mostTurns);
    double Standoff(const Ship& me, const Ship& foe) const;
    double NearerStandoff(const Ship& me, const Ship& foe) const;

    Skill skill_;
    Reflexes reflexes_;
    Ship me_, foe_;         // this look's SeenSelf and SeenFoe
    int64_t poll_ = 0;      // and its poll
    double apart_ = 0;      // and how far the opponent is then
    int begunRound_ = -1;   // the round DuelBegins was told of, and its poll
    int64_t begunAt_ = 0;
    int64_t shieldPressed_ = -1;        // the poll its last shield press was read at
    int64_t lastFired_ = 0;             // and its last weapon press
    Action lastTurn_ = Action::Thrust;  // the last turn decided, and when
    int64_t lastTurnAt_ = -1;
    ShipWatch foeWatch_;     // the opponent as the arena shows it
    int duelRound_ = 0;      // the round of the duel being fought
    int64_t duelStart_ = 0;  // the poll that duel was first seen at
    int64_t duelPolls_ = 0;  // polls since then
    int slop_ = 0;           // degrees this look's aim wanders by
    // Whether the opponent has been seen to spend energy on its laser, and
    // what it showed at the last look.
    bool foeFires_ = false;
    int foeEnergy_ = 0, foeMissileLife_ = -1, foeFutonLife_ = -1;
    bool holding_ = false;      // a shield is to be renewed: no other press now
    bool shortBursts_ = false;  // under a shield to renew: one turn a press
    // Its last laser shot, to tell by the opponent's hull bar whether it
    // landed, and whether a missile or futon of its own may have hit instead.
    struct OwnShot {
        Ship ship;
        WeaponMount mount;
        int16 foeHull;
        bool projectileOut;
        int64_t poll;
    };
    std::optional<OwnShot> ownShot_;
    // Where its own missile and futon were last drawn, their lives then,
    // and the opponent's hull bar at that look.
    struct Homing {
        Point at;
        int life;
        int64_t poll;
    };
    std::optional<Homing> ownMissile_, ownFuton_;
    int16 foeHullSeen_ = 0;
    bool closeIn_ = false;  // the duel has gone on long: no more standing off
    double nearer_ = 0;     // how much nearer than the standoff the last looks found the gun bearing
    HangarChoices hangar_;  // its class and shopping, from what it has seen of the other ship
};

// Seats a computer of the options' level in each seat they name.
void SeatComputers(ComputerPlatform& front, const ComputerOptions& options);

}  // namespace spaceduel
