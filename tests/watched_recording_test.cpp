// Recordings opened for watching: refused whole before anything plays, or
// read back key by key with their times.

#include "platform/machine/watched_recording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/scratch_files.h"
#include "core/key_codes.h"

namespace spaceduel {
namespace {

std::vector<WatchedKey> Drain(WatchedKeys& keys) {
    std::vector<WatchedKey> all;
    while (auto key = keys.Next()) all.push_back(*key);
    return all;
}

TEST(WatchedRecording, GivesEachKeyWithTheTimeOfItsLineOrTheLineBefore) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.Made());
    WriteFile(dir / "run.keys",
              "# spaceduel recording\n0 Enter\n# ms 400\n0 Space Up\n9 a\n# ms 1200\n30 Esc\n"
              "# end polls 75\n");
    WatchedRecording opened = OpenWatchedRecording(dir / "run.keys");
    ASSERT_FALSE(opened.fault) << opened.fault->message;
    ASSERT_TRUE(opened.keys);
    EXPECT_EQ(opened.endPolls, 75);
    const std::vector<WatchedKey> expected = {{0, kEnter, 0},    {0, ' ', 400}, {0, kExtendedPrefix, 400},
                                              {0, kScanUp, 400}, {9, 'a', 400}, {30, kEsc, 1200}};
    EXPECT_EQ(Drain(*opened.keys), expected);
    EXPECT_FALSE(opened.keys->Next());
}

// Nothing plays of a recording that is not a key script all through, not
// even the keys before its fault.
TEST(WatchedRecording, RefusesARecordingWithAFaultAnywhereBeforeAKeyPlays) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.Made());
    WriteFile(dir / "falling.keys", "# a recording\n10 Enter\n5 Space\n");
    WriteFile(dir / "late-key.keys", "0 Enter\n# end polls 20\n30 Esc\n");
    WriteFile(dir / "short-end.keys", "0 Enter\n90 Esc\n# end polls 20\n");
    std::filesystem::create_directory(dir / "folder.keys");
    ASSERT_EQ(::mkfifo((dir / "pipe.keys").c_str(), 0600), 0);  // opened, it would wait for a writer
    struct Case {
        std::string name;
        int64_t line;
        std::string message;
        bool unreadable;
    } const cases[] = {
        {"falling.keys", 3, "poll '5' is below the previous line's '10'", false},
        {"late-key.keys", 3, "poll '30' is past the end line's 20", false},
        {"short-end.keys", 3, "end polls '20' is below the last key's poll '90'", false},
        {"missing.keys", 0, "read error", true},
        {"folder.keys", 0, "read error", true},
        {"pipe.keys", 0, "not a regular file (it is read twice, to check it and to play it)", false},
    };
    for (const Case& c : cases) {
        const WatchedRecording opened = OpenWatchedRecording(dir / c.name);
        EXPECT_FALSE(opened.keys) << c.name;
        ASSERT_TRUE(opened.fault) << c.name;
        EXPECT_EQ(opened.fault->line, c.line) << c.name;
        EXPECT_EQ(opened.fault->message, c.message) << c.name;
        EXPECT_EQ(opened.fault->unreadable, c.unreadable) << c.name;
    }
}

// The file checked is the one that plays; written over with a fault after
// the check, its keys end there and one line says so.
TEST(WatchedRecording, AFileSpoiledAfterItsCheckStopsAtTheFault) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.Made());
    const std::string path = dir / "run.keys";
    WriteFile(path, "0 Enter\n5 Space\n");
    WatchedRecording opened = OpenWatchedRecording(path);
    ASSERT_TRUE(opened.keys);
    WriteFile(path, "0 Esc\n3 Jump\n7 a\n");
    testing::internal::CaptureStderr();
    const std::vector<WatchedKey> played = Drain(*opened.keys);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(played, (std::vector<WatchedKey>{{0, kEsc, 0}}));
    EXPECT_EQ(said, "spaceduel: recording '" + path + "' line 2: unknown key 'Jump'; the watching stops there\n");
    EXPECT_FALSE(opened.keys->Next());
}

}  // namespace
}  // namespace spaceduel
