#pragma once
// The game's data types and fixed tables: ship classes, ships, purses, the
// shop's prices, and the operations that set a ship up. The values the run
// keeps live in the game state (core/game_state.h).

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

namespace spaceduel {

using int16 = int16_t;

// A fixed table numbered from 1, as the game counts ships, classes and items.
template <typename T, int N>
struct NumberedTable {
    std::array<T, N> entries{};
    T& operator[](int i) {
        assert(i >= 1 && i <= N);
        return entries[static_cast<size_t>(i - 1)];
    }
    const T& operator[](int i) const {
        assert(i >= 1 && i <= N);
        return entries[static_cast<size_t>(i - 1)];
    }
};

struct StatRange {
    int16 base = 0;  // what a newly bought ship of the class starts with
    int16 max = 0;   // the shop sells upgrades up to here
};

struct ShipClass {
    int16 cost = 0;  // paid when a player chooses the class
    std::string name;
    std::string special1Name;
    std::string special2Name;
    StatRange hull;
    StatRange energy;
    StatRange recharge;
    StatRange engineSpeed;
    StatRange turningSpeed;
    StatRange acceleration;
    StatRange breaksSpeed;
    StatRange weaponRange;
};

// The four classes as ShipClasses numbers them; a purse keeps ClassNone when
// its player must buy a ship.
enum ShipClassId : int16 {
    ClassNone = 0,
    ClassStarFighter = 1,
    ClassSpaceVoyager = 2,
    ClassBattler = 3,
    ClassSpider = 4,
};

enum WeaponKind : int16 {
    WeaponNone = 0,
    WeaponLaser = 1,
    WeaponLauncher = 2,
    WeaponFuton = 3,
};

enum ShipMode : int16 {
    ModeNormal = 0,
    ModeStunned = 1,
    ModeShielded = 2,
    ModeCloaked = 3,
    ModeRegenerating = 4,
    // A disguised Space Voyager is in mode 10 + the class it shows: 11, 13 or 14.
    ModeDisguised = 10,
};

// The mode of a Space Voyager disguised as `shownClass`.
constexpr int16 DisguisedAs(int16 shownClass) { return static_cast<int16>(ModeDisguised + shownClass); }

inline bool IsDisguised(int16 mode) {
    return mode == DisguisedAs(ClassStarFighter) || mode == DisguisedAs(ClassBattler) ||
           mode == DisguisedAs(ClassSpider);
}

// One player's ship. Lengths are pixels, angles whole degrees (0 right, 90
// up), colours palette indices 0..15.
struct Ship {
    int16 playerFlag = 0;    // 1 for player 1's ship, 0 for player 2's; never changes
    int16 shipClass = 0;     // ShipClassId: the class the ship is or, disguised, shows
    int16 firstColour = 0;   // the ship's two colours of its shape
    int16 secondColour = 0;
    int16 weaponColour = 0;  // mounts, missiles and futons
    int16 hull = 0;          // hull points; 0 or less is a destroyed ship, nothing clamps it
    int16 rightWeapon = 0;   // WeaponKind on each mount
    int16 leftWeapon = 0;
    int16 weaponRange = 0;   // a laser sample lands 31 to 30 + weaponRange ahead of the mount
    int16 maxHull = 0;       // hull ceiling, and the hull gauge's length
    int16 engineSpeed = 0;   // top speed: thrust stops here
    int16 energy = 0;        // 0..maxEnergy; weapons and specials pay with it
    int16 maxEnergy = 0;     // energy ceiling, and the shop's energy line's length
    int16 recharge = 0;      // energy regained per duel tick
    int16 turningSpeed = 0;  // degrees per turn key press
    int16 acceleration = 0;  // speed gained per thrust key press
    int16 breaksSpeed = 0;   // speed lost per brake key press
    int16 x = 0;             // the centre on the screen: exactX and exactY rounded
    int16 y = 0;
    int16 heading = 0;       // 0..360; both 0 and 360 occur
    double exactX = 0.0;     // the real centre that motion works on: 20..620
    double exactY = 0.0;     // 20..420
    int16 speed = 0;         // pixels per motion step, 0..engineSpeed (negative inside an Escape Maneuver)
    int16 missileX = 0;      // the missile in flight
    int16 missileY = 0;
    int16 missileLife = 0;   // steps left; -1 when no missile is in flight
    int16 futonX = 0;        // the futon in flight
    int16 futonY = 0;
    int16 futonLife = 0;     // steps left; -1 when no futon is in flight
    int16 mode = 0;          // ShipMode
    int16 savedFirstColour = 0;  // the player's own colours, put back when a
    int16 savedSecondColour = 0; // shield or a disguise ends
    int16 savedWeaponColour = 0;
    int16 modeTimer = 0;     // duel ticks left in the running mode
};

struct Purse {
    int16 money = 0;      // raised to 750 at every round's start if lower
    int16 keptClass = 0;  // ShipClassId of the ship the player keeps; ClassNone: must buy one in the next hangar
};

// Lines of the upgrade shop, 1 to 18.
enum ShopItem : int16 {
    ItemFirstColour = 1,
    ItemSecondColour,
    ItemWeaponColour,
    ItemMaxHull,
    ItemMaxEnergy,
    ItemRecharge,
    ItemWeaponRange,
    ItemEngineSpeed,
    ItemTurningSpeed,
    ItemAcceleration,
    ItemBreaksSpeed,
    ItemRightLaser,
    ItemLeftLaser,
    ItemRightLauncher,
    ItemLeftLauncher,
    ItemRightFuton,
    ItemLeftFuton,
    ItemDone,
};
inline constexpr int kShopItems = 18;

inline constexpr int kClassCount = 4;
inline constexpr int16 kMoneyFloor = 750;
inline constexpr int16 kMoneyCeiling = 32767;

extern const NumberedTable<int16, kShopItems> ItemPrice;
extern const NumberedTable<int16, 3> TradeInValue;  // by WeaponKind 1..3

// Where each ship waits when the duel starts, at rest.
struct BattleStart {
    int16 x;
    int16 y;
    int16 heading;
};
inline constexpr BattleStart kBattleStart[3] = {{}, {500, 300, 90}, {100, 100, 270}};  // by player

// Everything InitShip sets, each named at the call.
struct ShipSetup {
    int16 firstColour;
    int16 secondColour;
    int16 weaponColour;
    int16 maxHull;
    int16 hull;
    int16 rightWeapon;
    int16 leftWeapon;
    int16 engineSpeed;
    int16 turningSpeed;
    int16 acceleration;
    int16 breaksSpeed;
    int16 x;
    int16 y;
    int16 heading;
    int16 speed;
    int16 shipClass;
    int16 maxEnergy;
    int16 energy;
    int16 recharge;
    int16 weaponRange;
};

// Fills a ship from a setup: the colours are also saved, the exact position
// is the pixel position, the mode normal and both projectile slots empty.
// playerFlag, modeTimer and the projectiles' positions keep their values.
void InitShip(Ship& ship, const ShipSetup& setup);

// The opponent of a ship, picked by its playerFlag.
Ship& Opponent(const Ship& ship);
// The purse of the player who owns a ship.
Purse& PurseOf(const Ship& ship);

// Fills the game's class table with the four classes.
void FillShipClasses();

// Everything the program sets up after the graphics have started: classes,
// purses, player flags and both ships with their start-up values.
void SetUpGameData();

// Adds to (or, with a negative amount, takes from) a player's money. Money
// never wraps: a long winning streak stops at 32767 instead of turning into
// debt.
void AddMoney(int16& money, int amount);

}  // namespace spaceduel
