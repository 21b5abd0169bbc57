// The menu's memory where no settings file keeps it: what the menu left
// reads back as it was, and what cannot be read keeps its default in one
// line, the keys refused as the settings file refuses them.

#include "menu/menu_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spaceduel {
namespace {

// The result of KeyNamed is dereferenced unchecked, so pass only names it knows.
int Key(const char* name) { return *KeyNamed(name); }
// Players count from 0 here, while the kept text counts from 1: player 1 here is written as
// player2. The reference lets a test rebind an action in place.
int& At(ActionKeys& keys, int player, Action a) { return keys[static_cast<size_t>(player)][static_cast<size_t>(a)]; }

TEST(MenuMemory, WhatTheMenuLeftReadsBackAsItWas) {
    MenuMemory kept;
    kept.choices.mode = MenuMode::Computer;
    kept.choices.level = 2;
    kept.choices.computerSeat = 1;
    kept.volume = 0;
    kept.reducedFlashing = true;
    // Player 2's thrust on j frees w for player 1's special.
    At(kept.controls.keys, 1, Action::Thrust) = Key("j");
    // Thrust has to leave w first, since a key already held by the other player's action is
    // refused when the text is read back.
    At(kept.controls.keys, 0, Action::Special1) = Key("w");
    At(kept.controls.padButtons, 1, Action::Special2) = static_cast<int>(PadButton::B);
    const std::string text = MenuMemoryText(kept);
    // Of the keys and pad buttons only the three changed bindings are written; those still at
    // their defaults get no line. Level 2 becomes the word hard, while the seat stays the plain
    // number 1.
    EXPECT_EQ(text,
              "menu.mode=computer\nmenu.level=hard\nmenu.computer_seat=1\nsound.volume=0\n"
              "display.reduced_flashing=true\nkeys.player1.special1=w\nkeys.player2.thrust=j\n"
              "pad.player2.special2=b\n");
    const LoadedMenuMemory read = ReadMenuMemory(text);
    EXPECT_EQ(read.memory, kept);
    EXPECT_TRUE(read.problems.empty()) << ::testing::PrintToString(read.problems);
}

TEST(MenuMemory, NothingKeptIsEveryDefault) {
    const LoadedMenuMemory read = ReadMenuMemory("");
    // An empty text is a first start rather than a failure, so it gives the defaults without a
    // problem line.
    EXPECT_EQ(read.memory, MenuMemory{});
    EXPECT_TRUE(read.problems.empty());
}

TEST(MenuMemory, AQuitKeepsTheWayLastPlayedAndTheRestAsLeft) {
    MenuMemory before;
    before.choices.mode = MenuMode::Watch;
    MenuResult result;
    result.mode = MenuMode::Quit;
    result.choices.mode = MenuMode::Computer;
    result.choices.joinAddress = "example.org:4000/SECRET";
    result.volume = 40;
    At(result.keys, 0, Action::Brake) = Key("m");
    const MenuMemory after = MemoryAfter(before, result);
    // Quit is no way to play, so the mode comes from the earlier memory. The Computer in
    // result.choices is passed over too, while volume and keys are still taken from the result.
    EXPECT_EQ(after.choices.mode, MenuMode::Watch);
    EXPECT_EQ(after.volume, 40);
    EXPECT_EQ(after.controls.keys, result.keys);
    result.mode = MenuMode::Computer;
    EXPECT_EQ(MemoryAfter(before, result).choices.mode, MenuMode::Computer);
    EXPECT_EQ(MemoryAfter(before, result).choices.joinAddress, "") << "an address and its code are never kept";
}

struct BadCase {
    const char* what;
    std::string text;
    // Each part is searched for in the same single problem line, so all of them must occur there.
    std::vector<std::string> said;  // what each problem line holds, one a line
};

TEST(MenuMemory, WhatCannotBeReadKeepsItsDefaultInOneLine) {
    // Every text here must give exactly one problem, even one that is foreign or too long as a
    // whole. The last is a single byte over kMostMemoryBytes.
    const BadCase cases[] = {
        {"a value out of range",
         "sound.volume=300\nmenu.level=hard\n",
         {"line 1: 'sound.volume=300': sound.volume is not a whole number from 0 to 100; it keeps its default"}},
        {"a mode of no name", "menu.mode=chess\n", {"line 1", "menu.mode is not a way to play"}},
        {"a choice given twice",
         "menu.computer_seat=1\nmenu.computer_seat=2\n",
         {"line 2", "given more than once; this line is skipped"}},
        {"a line of no choice",
         "menu.level=easy\ncolour=red\n",
         {"line 2: 'colour=red' is none of the menu's choices; the line is skipped"}},
        {"a foreign value", "{\"theme\":\"dark\"}", {"none of it is the game's; every choice keeps its default"}},
        {"a key that clashes",
         "keys.player1.thrust=w\n",
         {"[keys.player1] thrust = w: that key is player 2's thrust", "thrust keeps Up"}},
        {"a key of no name", "keys.player2.brake=nowhere\n", {"brake = 'nowhere' names no key"}},
        {"too long to be ours", std::string(kMostMemoryBytes + 1, 'x'), {"longer than any the game keeps"}},
    };
    for (const BadCase& c : cases) {
        const LoadedMenuMemory read = ReadMenuMemory(c.text);
        // This must be an ASSERT: with an empty list, reading problems[0] below would be out of
        // bounds.
        ASSERT_EQ(read.problems.size(), 1u) << c.what << ": " << ::testing::PrintToString(read.problems);
        for (const std::string& part : c.said)
            EXPECT_NE(read.problems[0].find(part), std::string::npos) << c.what << ": " << read.problems[0];
    }
    // What could be read stands beside what could not.
    const LoadedMenuMemory mixed = ReadMenuMemory("sound.volume=300\nmenu.level=hard\nkeys.player1.thrust=w\n");
    // 300 is out of range, so volume stays at its default of 100 and is not clamped; the clash on
    // w likewise leaves the default keys. Only those two lines are reported, as the level between
    // them is good.
    EXPECT_EQ(mixed.memory.volume, 100);
    EXPECT_EQ(mixed.memory.choices.level, 2);
    EXPECT_EQ(mixed.memory.controls.keys, DefaultKeys());
    EXPECT_EQ(mixed.problems.size(), 2u);
    // A text mostly not ours names its first ten lines, and counts the rest.
    std::string many = "menu.level=easy\n";
    for (int i = 0; i < 30; ++i) many += "junk" + std::to_string(i) + "\n";
    const LoadedMenuMemory junk = ReadMenuMemory(many);
    // Ten lines are named and one more counts the remaining 30 - 10 = 20, which makes 11.
    ASSERT_EQ(junk.problems.size(), 11u);
    EXPECT_NE(junk.problems[9].find("line 11: 'junk9'"), std::string::npos) << junk.problems[9];
    EXPECT_EQ(junk.problems[10], "20 more lines cannot be read, not listed one by one");
}

}  // namespace
}  // namespace spaceduel
