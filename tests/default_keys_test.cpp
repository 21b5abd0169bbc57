// The one table of default keys against everyone who reads it: the duel,
// the PC's bindings and the network's seats each find every action's key
// where the table puts it.

#include "core/default_keys.h"

#include <gtest/gtest.h>

#include <tuple>

#include "duel_fixture.h"
#include "platform/net/seat_translation.h"
#include "platform/pc/key_bindings.h"
#include "platform/pc/key_table.h"

namespace spaceduel {
namespace {

constexpr Action kPlayerActions[] = {Action::TurnLeft, Action::TurnRight,   Action::Thrust,
                                     Action::Brake,    Action::RightWeapon, Action::LeftWeapon,
                                     Action::Special1, Action::Special2,    Action::Confirm};

auto Fields(const Ship& s) {
    return std::make_tuple(s.shipClass, s.hull, s.energy, s.x, s.y, s.heading, s.exactX, s.exactY, s.speed,
                           s.missileLife, s.futonLife, s.mode, s.modeTimer);
}

// How each duel action shows on its ship: a Spider at speed 1 with a laser
// on the right mount and a launcher on the left.
struct DuelTell {
    Action action;
    bool (*done)(const Ship& before, const Ship& after);
};
constexpr DuelTell kDuelTells[] = {
    {Action::TurnLeft,
     [](const Ship& b, const Ship& a) { return (a.heading - b.heading + 360) % 360 == a.turningSpeed; }},
    {Action::TurnRight,
     [](const Ship& b, const Ship& a) { return (b.heading - a.heading + 360) % 360 == a.turningSpeed; }},
    {Action::Thrust, [](const Ship& b, const Ship& a) { return a.speed > b.speed; }},
    {Action::Brake, [](const Ship& b, const Ship& a) { return a.speed < b.speed; }},
    {Action::RightWeapon, [](const Ship& b, const Ship& a) { return a.energy < b.energy && a.missileLife == -1; }},
    {Action::LeftWeapon, [](const Ship&, const Ship& a) { return a.missileLife != -1; }},
    {Action::Special1, [](const Ship&, const Ship& a) { return a.mode == ModeCloaked; }},
    {Action::Special2, [](const Ship&, const Ship& a) { return a.mode == ModeRegenerating; }},
};

class DefaultKeysInTheDuel : public DuelTest {
protected:
    static void ReadyBoth() {
        for (int p = 1; p <= 2; ++p) {
            NewShip(p, 4);
            Ship& s = game.Players[p];
            s.speed = 1;
            s.leftWeapon = WeaponLauncher;
        }
    }
};

TEST_F(DefaultKeysInTheDuel, EveryActionsKeyActsOnItsOwnPlayersShip) {
    for (int p = 1; p <= 2; ++p) {
        for (const DuelTell& tell : kDuelTells) {
            ReadyBoth();
            const Ship before = game.Players[p];
            const auto otherBefore = Fields(game.Players[3 - p]);
            ActOnBattleKey(ActionCode(p, tell.action));
            const auto what = testing::Message() << "player " << p << ", " << kActions[int(tell.action)].name;
            EXPECT_TRUE(tell.done(before, game.Players[p])) << what;
            EXPECT_EQ(Fields(game.Players[3 - p]), otherBefore) << what;
        }
    }
}

TEST_F(DefaultKeysInTheDuel, TheHangarsKeysDoNothingAndQuitEndsTheRun) {
    ReadyBoth();
    const auto before = std::tuple(Fields(one), Fields(two));
    for (int p = 1; p <= 2; ++p) {
        for (const Action action : {Action::Confirm, Action::Escape}) ActOnBattleKey(ActionCode(p, action));
    }
    EXPECT_EQ(std::tuple(Fields(one), Fields(two)), before);
    EXPECT_FALSE(game.quitFlag);
    ActOnBattleKey(ActionCode(2, Action::Quit));
    EXPECT_TRUE(game.quitFlag);
}

// USB HID usage of F1, which is no action's default key.
constexpr int kF1 = 58;

// Putting one action on another key moves that action alone: the new key
// gives the action's own codes, its old key nothing, every other key itself.
TEST(DefaultKeysInTheBindings, ARebindingMovesExactlyThatAction) {
    const ActionKeys& keys = DefaultKeys();
    for (int p = 0; p < kPlayerCount; ++p) {
        for (const Action action : kPlayerActions) {
            const auto what = testing::Message() << "player " << p + 1 << ", " << ActionName(action);
            const int own = keys[p][static_cast<int>(action)];
            EXPECT_EQ(TranslateKey(own, {}), DefaultKeyCodes(p + 1, action)) << what;

            const ChosenKeys chosen = ChooseKeys({{p, action, kF1}});
            ASSERT_TRUE(chosen.refused.empty()) << what;
            const KeyMap map(chosen.keys);
            EXPECT_EQ(TranslateKey(map.Map(kF1), {}), DefaultKeyCodes(p + 1, action)) << what;
            EXPECT_EQ(map.Map(own), 0) << what;
            for (int q = 0; q < kPlayerCount; ++q) {
                for (const Action other : kPlayerActions) {
                    const int key = keys[q][static_cast<int>(other)];
                    if (key != own) {
                        EXPECT_EQ(map.Map(key), key) << what << "; moved " << ActionName(other);
                    }
                }
            }
        }
    }
}

// The settings file names each player's own actions; Esc and Ctrl-Q are
// nobody's to bind.
TEST(DefaultKeysInTheBindings, OnlyThePlayersOwnActionsHaveSettingsNames) {
    for (const Action action : kPlayerActions) EXPECT_EQ(ActionNamed(ActionName(action)), action);
    for (const Action action : {Action::Escape, Action::Quit})
        EXPECT_EQ(ActionNamed(kActions[static_cast<int>(action)].name), std::nullopt);
}

// Either player's key of an action plays that action for the machine's seat.
TEST(DefaultKeysOnTheNetwork, EachActionsKeyPlaysTheSameActionForTheSeat) {
    for (const ActionRow& row : kActions) {
        for (int pressedBy = 1; pressedBy <= 2; ++pressedBy) {
            for (int seat = 1; seat <= 2; ++seat) {
                EXPECT_EQ(ToSeat(seat, DefaultKeyCodes(pressedBy, row.action)), DefaultKeyCodes(seat, row.action))
                    << row.name << " of player " << pressedBy << " on seat " << seat;
            }
        }
    }
}

}  // namespace
}  // namespace spaceduel
