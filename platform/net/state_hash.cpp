/*
 * Folds the players, the game's counters and random seed, and the screen's pixels into one 64-bit
 * FNV-1a hash. GameStateHash feeds them through a single running Fnv, so the order of the calls is
 * part of the result and must be the same on both machines.
 */
#include "platform/net/state_hash.h"

#include <cstring>

#include "core/game_state.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

class Fnv {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void Value(T v) {
        // Takes the bytes as they lie in memory, so equal hashes need the same byte order and type
        // sizes on both sides.
        Bytes(&v, sizeof v);
    }
    uint64_t Done() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

// Field by field: a record's padding is no part of the run.
void AddShip(Fnv& f, const Ship& s) {
    // A field added to Ship has to be listed here, or a difference in it goes unseen until it
    // shows elsewhere.
    for (int16 v : {s.playerFlag, s.shipClass, s.firstColour, s.secondColour, s.weaponColour, s.hull, s.rightWeapon,
                    s.leftWeapon, s.weaponRange, s.maxHull, s.engineSpeed, s.energy, s.maxEnergy, s.recharge,
                    s.turningSpeed, s.acceleration, s.breaksSpeed, s.x, s.y, s.heading, s.speed, s.missileX,
                    s.missileY, s.missileLife, s.futonX, s.futonY, s.futonLife, s.mode, s.savedFirstColour,
                    s.savedSecondColour, s.savedWeaponColour, s.modeTimer})
        f.Value(v);
    f.Value(s.exactX);
    f.Value(s.exactY);
}

}  // namespace

uint64_t GameStateHash() {
    Fnv f;
    for (int p = 1; p <= 2; ++p) {
        AddShip(f, game.Players[p]);
        f.Value(game.Purses[p].money);
        f.Value(game.Purses[p].keptClass);
    }
    f.Value(game.scratchCounter);
    f.Value(game.lastKey);
    f.Value(game.quitFlag);
    f.Value(game.pollCounter);
    f.Value(game.thousandCounter);
    f.Value(game.random.seed);
    const IndexedFrame& screen = Screen();
    f.Bytes(screen.Pixels().data(), screen.Pixels().size());
    return f.Done();
}

}  // namespace spaceduel
