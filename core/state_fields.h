#pragma once
// The game state's fields, each listed once by the name the state JSON gives
// it: the network's fingerprint of the run and the replay tool's state JSON
// both walk these lists, so a field added here reaches both. A field of Ship
// or GameState listed nowhere fails the field table's test.
//
// A visit is visit(name, value, reach), the value a number (int16, double,
// uint8_t, uint32_t, bool) or a table of ships or purses, whose entries have
// lists of their own.

#include "core/game_data.h"
#include "core/game_state.h"

namespace spaceduel {

enum class FieldReach {
    HashAndJson,  // part of the run, and of what a scripted run reports
    HashOnly,     // part of the run, but no line of the state JSON
};

// Every field of a ship, in the order of its declaration.
template <typename Visit>
void VisitFields(const Ship& s, Visit&& visit) {
    constexpr FieldReach all = FieldReach::HashAndJson;
    visit("playerFlag", s.playerFlag, all);
    visit("shipClass", s.shipClass, all);
    visit("firstColour", s.firstColour, all);
    visit("secondColour", s.secondColour, all);
    visit("weaponColour", s.weaponColour, all);
    visit("hull", s.hull, all);
    visit("rightWeapon", s.rightWeapon, all);
    visit("leftWeapon", s.leftWeapon, all);
    visit("weaponRange", s.weaponRange, all);
    visit("maxHull", s.maxHull, all);
    visit("engineSpeed", s.engineSpeed, all);
    visit("energy", s.energy, all);
    visit("maxEnergy", s.maxEnergy, all);
    visit("recharge", s.recharge, all);
    visit("turningSpeed", s.turningSpeed, all);
    visit("acceleration", s.acceleration, all);
    visit("breaksSpeed", s.breaksSpeed, all);
    visit("x", s.x, all);
    visit("y", s.y, all);
    visit("heading", s.heading, all);
    visit("exactX", s.exactX, all);
    visit("exactY", s.exactY, all);
    visit("speed", s.speed, all);
    visit("missileX", s.missileX, all);
    visit("missileY", s.missileY, all);
    visit("missileLife", s.missileLife, all);
    visit("futonX", s.futonX, all);
    visit("futonY", s.futonY, all);
    visit("futonLife", s.futonLife, all);
    visit("mode", s.mode, all);
    visit("savedFirstColour", s.savedFirstColour, all);
    visit("savedSecondColour", s.savedSecondColour, all);
    visit("savedWeaponColour", s.savedWeaponColour, all);
    visit("modeTimer", s.modeTimer, all);
}

template <typename Visit>
void VisitFields(const Purse& p, Visit&& visit) {
    visit("money", p.money, FieldReach::HashAndJson);
    visit("keptClass", p.keptClass, FieldReach::HashAndJson);
}

// The fields of the game state that the run is made of, in the state JSON's
// order; those the JSON does not report come last.
template <typename Visit>
void VisitFields(const GameState& g, Visit&& visit) {
    visit("randomSeed", g.random.seed, FieldReach::HashAndJson);
    visit("quitFlag", g.quitFlag, FieldReach::HashAndJson);
    visit("lastKey", g.lastKey, FieldReach::HashAndJson);
    visit("purses", g.Purses, FieldReach::HashAndJson);
    visit("ships", g.Players, FieldReach::HashAndJson);
    visit("scratchCounter", g.scratchCounter, FieldReach::HashOnly);
    visit("pollCounter", g.pollCounter, FieldReach::HashOnly);
    visit("thousandCounter", g.thousandCounter, FieldReach::HashOnly);
}

// The fields of the game state that are no part of the run, each with its
// reason: the class table is the same in every run once start-up has filled
// it, and where the run is (its screen and round) follows from the keys; the
// state JSON's head reports it beside the poll count.
template <typename Visit>
void VisitFieldsOutsideTheRun(const GameState& g, Visit&& visit) {
    visit("ShipClasses", g.ShipClasses);
    visit("runStatus", g.runStatus);
}

}  // namespace spaceduel
