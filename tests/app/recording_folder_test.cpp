/*
 * Checks how recordings are named, pruned and listed, and when a file named for a new one is
 * refused. Tests put files into a scratch folder of their own, make the call and compare the
 * names, times or messages that come of it. The start time stands in the file name, as in
 * 2026-12-18_10-00-00.keys, with -2, -3 and so on for later runs in the same second. Pruning and
 * listing both go by that time and then by that number, and leave files with other names alone.
 */
#include "app/recording_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace spaceduel {
namespace {

class RecordingFolderTest : public ::testing::Test {
protected:
    static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
    ScratchFolder folder_;
};

TEST_F(RecordingFolderTest, NamedByTheStartTimeAndNumberedWhenTaken) {
    // The start time is fixed, so the three runs want the same name and the second and third have
    // to be numbered.
    const RecordingPlace place{{}, folder_.Path(), 1'800'000'000};
    std::string error;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<Recorder>> runs;
    for (int run = 0; run < 3; ++run) {
        runs.push_back(OpenRecording(place, [] { return 0; }, error));
        // A null recorder ends the test here, before the next lines ask it for its path.
        ASSERT_TRUE(runs.back()) << error;
        EXPECT_EQ(std::filesystem::path(runs.back()->Path()).parent_path(), folder_.Path());
        names.push_back(Name(runs.back()->Path()));
    }
    // Only the length is compared, 19 characters of date and time and 5 of ending, so the test
    // does not depend on the hour the name spells.
    EXPECT_EQ(names[0].size(), std::string("2027-01-15_08-00-00.keys").size()) << names[0];
    EXPECT_EQ(names[1], names[0].substr(0, 19) + "-2.keys");
    EXPECT_EQ(names[2], names[0].substr(0, 19) + "-3.keys");
}

TEST_F(RecordingFolderTest, PruningKeepsTheNewestAndOnlyTouchesRecordings) {
    // Five of these eight names are recordings. The number has to be compared as a number: run 10
    // is newer than run 2, though as text "-10" sorts before "-2", and the name without a number
    // is the oldest of its second. Keeping two therefore leaves -10 and -2, and the three other
    // files make up the five names expected below.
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

TEST_F(RecordingFolderTest, ARecordFileIsRefusedWhereItCannotBeMadeOrWouldWriteOverAnother) {
    WriteFile(folder_ / "old.keys", "0 Enter\n");
    std::filesystem::create_directory(folder_ / "sub");
    WriteFile(folder_ / "plain", "");
    const struct {
        std::string path;
        bool force;
        std::string named;  // what the refusal says; empty: none
    } cases[] = {
        {folder_ / "new.keys", false, ""},
        {folder_ / "old.keys", true, ""},
        {folder_ / "old.keys", false, "is there already; --force records over it"},
        {folder_ / "sub", true, "it is not a file"},
        {folder_ / "missing/new.keys", false, "No such file or directory"},
        {folder_ / "plain/new.keys", false, "it is not a folder"},
    };
    // An empty `named` asks for no problem at all; otherwise the refusal has to be printable and
    // contain that text, whatever else it says.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string problem = RecordFileProblem(c.path, c.force);
        if (c.named.empty()) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_TRUE(IsOnePrintableLine(problem));
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
    }
    // The forced case above has asked about this file by now, and its bytes are still there:
    // asking does not empty the file.
    EXPECT_EQ(ReadFile(folder_ / "old.keys"), "0 Enter\n");
}

TEST_F(RecordingFolderTest, AFolderThePlayerMayNotWriteInIsRefused) {
    std::filesystem::create_directory(folder_ / "locked");
    WriteFile(folder_ / "locked/old.keys", "");
    // Under root this body runs in a child process, after the folder and both entries made above
    // have been given to the ordinary user. That is why they are made outside it, while the modes
    // are set inside by their new owner.
    AsOrdinaryUser(folder_.Path(), [&] {
        ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0500), 0);
        ASSERT_EQ(::chmod((folder_ / "locked/old.keys").c_str(), 0400), 0);
        const std::string problem = RecordFileProblem(folder_ / "locked/new.keys", false);
        EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;
        EXPECT_NE(problem.find("locked"), std::string::npos) << problem;
        // Force lifts the refusal to record over a file, not the one for a file whose mode forbids
        // writing.
        const std::string overOld = RecordFileProblem(folder_ / "locked/old.keys", true);
        EXPECT_NE(overOld.find("Permission denied"), std::string::npos) << overOld;
    });
}

TEST_F(RecordingFolderTest, TheNewestAreListedFirstByWhenTheyWerePlayed) {
    for (const char* name : {"2026-12-18_10-00-00.keys", "2026-12-18_10-00-00-2.keys", "2027-01-02_08-30-05.keys",
                             "2025-01-01_00-00-00.keys", "my-best-game.keys"})
        WriteFile(folder_ / name, "0 Enter\n");
    // Of the four recordings the oldest falls off the end. Run 2 comes before the first run of the
    // same second, and its number is shown in brackets after the time.
    const std::vector<ListedRecording> newest = NewestRecordings(folder_.Path(), 3);
    ASSERT_EQ(newest.size(), 3u);
    EXPECT_EQ(newest[0].path, folder_ / "2027-01-02_08-30-05.keys");
    EXPECT_EQ(newest[0].started, "2027-01-02 08:30:05");
    EXPECT_EQ(newest[1].started, "2026-12-18 10:00:00 (2)");
    EXPECT_EQ(newest[2].started, "2026-12-18 10:00:00");
    EXPECT_EQ(NewestRecordings(folder_.Path(), 10).size(), 4u);  // the player's own file is not listed
    EXPECT_TRUE(NewestRecordings(folder_.Path() + "/missing", 10).empty());
}

}  // namespace
}  // namespace spaceduel
