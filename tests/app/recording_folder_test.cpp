#include "app/recording_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "scratch_files.h"

namespace spaceduel {
namespace {

class RecordingFolderTest : public ::testing::Test {
protected:
    static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
    ScratchFolder folder_;
};

TEST_F(RecordingFolderTest, NamedByTheStartTimeAndNumberedWhenTaken) {
    const std::time_t start = 1'800'000'000;
    const std::string first = NewRecordingPath(folder_.Path(), start);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), folder_.Path());
    EXPECT_EQ(Name(first).size(), std::string("2027-01-15_08-00-00.keys").size()) << first;
    WriteFile(first, "");
    const std::string second = NewRecordingPath(folder_.Path(), start);
    EXPECT_EQ(Name(second), Name(first).substr(0, 19) + "-2.keys");
    WriteFile(second, "");
    EXPECT_EQ(Name(NewRecordingPath(folder_.Path(), start)), Name(first).substr(0, 19) + "-3.keys");
}

TEST_F(RecordingFolderTest, PruningKeepsTheNewestAndOnlyTouchesRecordings) {
    for (const char* name : {"2026-12-18_10-00-00.keys", "2026-12-18_10-00-00-2.keys", "2026-12-18_10-00-00-10.keys",
                             "2026-12-18_09-59-59.keys", "2025-01-01_00-00-00.keys", "my-best-game.keys",
                             "2024-01-01_00-00-00.txt", "2020-01-01_00-00-00-99999999999.keys"})
        WriteFile(folder_ / name, "0 Enter\n");
    PruneRecordings(folder_.Path(), 2);
    // The newest two by start (and, in one second, by number); the player's
    // own files stay, a number too large to be a run's among them.
    EXPECT_EQ(NamesIn(folder_.Path()),
              (std::set<std::string>{"2026-12-18_10-00-00-2.keys", "2026-12-18_10-00-00-10.keys",
                                     "my-best-game.keys", "2024-01-01_00-00-00.txt",
                                     "2020-01-01_00-00-00-99999999999.keys"}));
    PruneRecordings(folder_.Path(), 5);  // fewer than kept: nothing goes
    EXPECT_EQ(NamesIn(folder_.Path()).size(), 5u);
    PruneRecordings(folder_.Path() + "/missing", 1);  // no folder: nothing to do, no crash
}

}  // namespace
}  // namespace spaceduel
