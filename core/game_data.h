#pragma once
// The game's shared data: the ship-class table, both ships, both purses, the
// shop's price tables and the small globals. Everything lives in fixed global
// storage for the whole run; every subsystem reads and writes it in place.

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
    int16 base = 0;
    int16 max = 0;
};

struct ShipClass {
    int16 cost = 0;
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

inline bool IsDisguised(int16 mode) { return mode == 11 || mode == 13 || mode == 14; }

struct Ship {
    int16 playerFlag = 0;  // 1 for player 1's ship, 0 for player 2's
    int16 shipClass = 0;
    int16 firstColour = 0;
    int16 secondColour = 0;
    int16 weaponColour = 0;
    int16 hull = 0;
    int16 rightWeapon = 0;
    int16 leftWeapon = 0;
    int16 weaponRange = 0;
    int16 maxHull = 0;
    int16 engineSpeed = 0;
    int16 energy = 0;
    int16 maxEnergy = 0;
    int16 recharge = 0;
    int16 turningSpeed = 0;
    int16 acceleration = 0;
    int16 breaksSpeed = 0;
    int16 x = 0;
    int16 y = 0;
    int16 heading = 0;
    double exactX = 0.0;
    double exactY = 0.0;
    int16 speed = 0;
    int16 missileX = 0;
    int16 missileY = 0;
    int16 missileLife = 0;
    int16 futonX = 0;
    int16 futonY = 0;
    int16 futonLife = 0;
    int16 mode = 0;
    int16 savedFirstColour = 0;
    int16 savedSecondColour = 0;
    int16 savedWeaponColour = 0;
    int16 modeTimer = 0;
};

struct Purse {
    int16 money = 0;
    int16 keptClass = 0;  // 0: must buy a ship in the next hangar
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

// Global storage.
extern NumberedTable<ShipClass, kClassCount> ShipClasses;
extern NumberedTable<Ship, 2> Players;  // 1: player 1's ship, 2: player 2's
extern NumberedTable<Purse, 2> Purses;  // in the order of Players
extern const NumberedTable<int16, kShopItems> ItemPrice;
extern const NumberedTable<int16, 3> TradeInValue;  // by WeaponKind 1..3
extern int16 scratchCounter;
extern uint8_t lastKey;
extern bool quitFlag;

// The opponent of a ship, picked by its playerFlag.
Ship& Opponent(const Ship& ship);
// The purse of the player who owns a ship.
Purse& PurseOf(const Ship& ship);

void InitShip(Ship& ship, int16 firstColour, int16 secondColour, int16 weaponColour, int16 maxHull, int16 hull,
              int16 rightWeapon, int16 leftWeapon, int16 engineSpeed, int16 turningSpeed, int16 acceleration,
              int16 breaksSpeed, int16 x, int16 y, int16 heading, int16 speed, int16 shipClass, int16 maxEnergy,
              int16 energy, int16 recharge, int16 weaponRange);

// Fills ShipClasses with the four classes.
void FillShipClasses();

// Everything the program sets up after the graphics have started: classes,
// purses, player flags and both ships with their start-up values.
void SetUpGameData();

// Back to the state at program start: every field and global 0, the class
// table empty. A fresh run, or a fresh test, starts from here.
void ResetGameData();

// Adds to (or, with a negative amount, takes from) a player's money. Money
// never wraps: a long winning streak stops at 32767 instead of turning into
// debt.
void AddMoney(int16& money, int amount);

}  // namespace spaceduel
