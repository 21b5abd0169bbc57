#include "platform/recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/scratch_files.h"
#include "core/key_codes.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_script.h"

namespace spaceduel {
namespace {

struct Read {
    int64_t poll;
    uint8_t code;
};

class RecorderTest : public ::testing::Test {
protected:
    // Records `reads` at 10 ms apart into `name` and gives the file's text.
    std::string Record(const std::vector<Read>& reads, int64_t endPolls, const std::string& name = "run.keys") {
        int64_t ms = 0;
        std::string error;
        auto recorder = Recorder::Open(folder_ / name, [&ms] { return ms; }, error);
        EXPECT_TRUE(recorder) << error;
        if (!recorder) return {};
        for (const Read& r : reads) {
            ms += 10;
            recorder->KeyRead(r.poll, r.code);
        }
        recorder->Finish(endPolls);
        recorder->Finish(endPolls + 99);  // a second finish writes nothing
        return ReadFile(folder_ / name);
    }
    // The key lines alone, comments left out.
    static std::vector<std::string> KeyLines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') lines.push_back(line);
        return lines;
    }
    ScratchFolder folder_;
};

TEST_F(RecorderTest, WritesEveryReadAsAScriptLineWithItsWord) {
    const std::string text = Record({{0, kEnter},
                                     {0, 'd'},
                                     {0, kExtendedPrefix},
                                     {0, kScanLeft},  // a blocking screen: both codes at one count
                                     {5000, kExtendedPrefix},
                                     {5001, kScanPgUp},  // the duel: the scan code at the next poll
                                     {5002, kCtrlQ},
                                     {5003, '7'},
                                     {5004, kExtendedPrefix},
                                     {5006, kScanUp},  // not the next poll: two codes of their own
                                     {5007, kExtendedPrefix},
                                     {5008, 'x'},  // a 0 before no scan code stays a 0
                                     {5009, 200}},
                                    5010);
    const std::vector<std::string> want = {"0 Enter", "0 d",    "0 Left", "5000 PgUp", "5002 Ctrl-Q", "5003 55", "5004 0",
                                           "5006 72", "5007 0", "5008 x", "5009 200"};
    EXPECT_EQ(KeyLines(text), want);
    EXPECT_NE(text.find("\n# end polls 5010\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("5109"), std::string::npos);  // the second Finish
}

TEST_F(RecorderTest, TheReplayReaderGetsBackTheCodesPollsAndTimes) {
    const std::vector<Read> reads = {{0, kSpace}, {3, kExtendedPrefix}, {4, kScanEnd}, {9, 'q'}};
    std::istringstream in(Record(reads, 12));
    KeyScriptTimes times;
    auto parsed = ParseKeyScript(in, &times);
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed));
    const auto& keys = std::get<std::vector<ScriptedKey>>(parsed);
    ASSERT_EQ(keys.size(), reads.size());
    // The scan code is due with its 0; the game still reads it one poll on.
    const std::vector<int64_t> polls = {0, 3, 3, 9};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, reads[i].code) << i;
        EXPECT_EQ(keys[i].poll, polls[i]) << i;
    }
    EXPECT_EQ(times.ms, (std::vector<int64_t>{10, 20, 20, 40}));
    EXPECT_EQ(times.endPolls, 12);
}

// A note in the head is a comment line the replay passes over; anything
// unprintable in it is written as printable escapes, never a second line.
TEST_F(RecorderTest, ANoteIsOneCommentLineTheReplayPassesOver) {
    std::string error;
    auto recorder = Recorder::Open(folder_ / "noted.keys", [] { return int64_t{0}; }, error);
    ASSERT_TRUE(recorder) << error;
    recorder->Note("the computer played hard with --computer-seed 77\n7 w");
    recorder->KeyRead(0, kSpace);
    recorder->Finish(5);
    const std::string text = ReadFile(folder_ / "noted.keys");
    EXPECT_NE(text.find("\n# the computer played hard with --computer-seed 77"), std::string::npos) << text;
    EXPECT_EQ(KeyLines(text), std::vector<std::string>{"0 Space"});
    std::istringstream in(text);
    auto parsed = ParseKeyScript(in);
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed));
    EXPECT_EQ(std::get<std::vector<ScriptedKey>>(parsed).size(), 1u);
}

TEST_F(RecorderTest, AHeldBackZeroIsKeptWhenTheRunEnds) {
    EXPECT_EQ(KeyLines(Record({{7, kExtendedPrefix}}, 8)), std::vector<std::string>{"7 0"});
}

TEST_F(RecorderTest, ANewFileIsNeverOneAnotherRunNamedInTheSameMoment) {
    const auto nameOf = [this](int n) { return folder_ / ("run-" + std::to_string(n) + ".keys"); };
    const Recorder::Clock clock = [] { return 0; };
    std::string error;
    // The other run makes its file just after this one has named its own.
    std::unique_ptr<Recorder> other;
    auto mine = Recorder::OpenNew(
        [&](int n) {
            if (!other) other = Recorder::OpenNew(nameOf, clock, error);
            return nameOf(n);
        },
        clock, error);
    ASSERT_TRUE(mine && other) << error;
    other->KeyRead(1, 'a');
    mine->KeyRead(1, 'b');
    other->Finish(2);
    mine->Finish(2);
    EXPECT_EQ(mine->Path(), nameOf(2));
    EXPECT_EQ(KeyLines(ReadFile(nameOf(1))), std::vector<std::string>{"1 a"});
    EXPECT_EQ(KeyLines(ReadFile(nameOf(2))), std::vector<std::string>{"1 b"});
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsOneLine) {
    std::string error;
    auto recorder = Recorder::Open(folder_ / "no/such/folder/run\x1b[2J.keys", [] { return 0; }, error);
    EXPECT_FALSE(recorder);
    EXPECT_NE(error.find("no/such/folder/run\\x1B[2J.keys"), std::string::npos) << error;
    EXPECT_TRUE(IsOnePrintableLine(error));
}

// A short run with an extended key in it.
const std::vector<Read> kShortRun = {{0, kEnter}, {1, 'd'}, {2, kExtendedPrefix}, {2, kScanHome}, {3, 'q'}};

TEST_F(RecorderTest, AFullDiskEndsTheFileAtItsLastWholeLineAndSaysWhy) {
    const std::string whole = Record(kShortRun, 4);
    const size_t home = whole.find(" Home\n");
    ASSERT_NE(home, std::string::npos) << whole;
    ::testing::internal::CaptureStderr();
    std::string cut;
    {
        // Room for the "H" of "Home" alone, which would replay as a lone
        // Up scan code.
        const FullDisk disk(home + 2);
        ASSERT_TRUE(disk.Active());
        cut = Record(kShortRun, 4, "full\t.keys");
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cut, whole.substr(0, whole.rfind("# ms", home)));
    EXPECT_NE(told.find(std::strerror(EFBIG)), std::string::npos) << told;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;  // told once
    EXPECT_TRUE(IsOnePrintableLine(told.substr(0, told.size() - 1)));
}

TEST_F(RecorderTest, ARecordingThatFailsBeforeItsFirstKeyLeavesNoFile) {
    const size_t head = Record({}, 0).find("# end");
    for (const size_t room : {size_t{10}, head + 3}) {
        const ScratchFolder folder;
        std::string error;
        ::testing::internal::CaptureStderr();
        {
            const FullDisk disk(room);
            ASSERT_TRUE(disk.Active());
            auto recorder = Recorder::OpenNew([&folder](int) { return folder / "run.keys"; }, [] { return 0; }, error);
            if (recorder) {
                recorder->KeyRead(0, kEnter);
                recorder->Finish(1);
            } else {
                EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
            }
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{}) << "room for " << room << " bytes";
    }
}

TEST_F(RecorderTest, AFullDiskStopsTheRecordingButNotTheGame) {
    std::string error;
    auto recorder = Recorder::Open("/dev/full", [] { return 0; }, error);
    if (recorder) {  // the head itself may already fail
        recorder->KeyRead(0, kEnter);
        EXPECT_TRUE(recorder->Failed());
        recorder->KeyRead(1, kEnter);  // goes nowhere, quietly
        recorder->Finish(2);
    } else {
        EXPECT_NE(error.find(std::string("/dev/full': ") + std::strerror(ENOSPC)), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace spaceduel

// ---- a copy for a room's watchers, and the marks of how far the duel went ---

namespace spaceduel {
namespace {

struct CopiedText : RecordingCopy {
    std::string text;
    void Wrote(const char* bytes, size_t length) override { text.append(bytes, length); }
};

// A duel of `keys` played through a recorder, polled one by one or
// skipping every quiet stretch as far as the platform lets it.
std::string PlayMarked(const std::vector<ScriptedKey>& keys, bool skipping, int64_t untilPoll) {
    HeadlessPlatform pf(keys, untilPoll + 1);
    CopiedText copy;
    auto recorder = Recorder::OpenCopyOnly([] { return int64_t{0}; }, std::time_t{0});
    recorder->CopyTo(&copy);
    pf.ListenToKeys(recorder.get());
    pf.MarkPollsEvery(100);
    while (pf.Polls() < untilPoll) {
        if (skipping) pf.SkipQuietPolls(untilPoll - pf.Polls());
        if (pf.Polls() < untilPoll && pf.KeyWaiting()) pf.WaitKey();
    }
    recorder->Finish(pf.Polls());
    return copy.text;
}

TEST_F(RecorderTest, ACopyGetsEveryLineTheFileGetsTheHeadAndNotesFirst) {
    int64_t ms = 0;
    std::string error;
    auto recorder = Recorder::Open(folder_ / "run.keys", [&ms] { return ms += 7; }, error, std::time_t{0});
    ASSERT_TRUE(recorder) << error;
    recorder->Note("the computer played");
    CopiedText copy;
    recorder->CopyTo(&copy);  // after the head and a note: they come first
    recorder->KeyRead(0, kEnter);
    recorder->PollsReached(300);
    recorder->KeyRead(301, kExtendedPrefix);
    recorder->KeyRead(302, kScanPgUp);
    recorder->Finish(400);
    EXPECT_EQ(copy.text, ReadFile(folder_ / "run.keys"));
    EXPECT_NE(copy.text.find("# the computer played\n# ms 7\n0 Enter\n# polls 300\n# ms 14\n301 PgUp\n# end polls 400\n"),
              std::string::npos)
        << copy.text;

    // With no file at all the copy is the same recording.
    auto only = Recorder::OpenCopyOnly([] { return int64_t{5}; }, std::time_t{0});
    CopiedText alone;
    only->CopyTo(&alone);
    only->KeyRead(3, 'w');
    only->Finish(9);
    EXPECT_EQ(alone.text.substr(alone.text.find("# ms 5")), "# ms 5\n3 w\n# end polls 9\n");
    EXPECT_EQ(alone.text.substr(0, 12), "# spaceduel ");
}

// Two machines of a duel skip quiet polls by their own timing: the marks
// are every whole period all the same, at the same places among the keys,
// each after every key below it.
TEST_F(RecorderTest, MarksAreTheSameWhateverPollsAreSkippedAndFollowTheKeysBelowThem) {
    const std::vector<ScriptedKey> keys = {{150, 'w'}, {199, kExtendedPrefix}, {200, kScanUp}, {520, 'q'}};
    const std::string oneByOne = PlayMarked(keys, false, 700);
    EXPECT_EQ(PlayMarked(keys, true, 700), oneByOne);
    EXPECT_EQ(KeyLines(oneByOne), (std::vector<std::string>{"150 w", "199 Up", "520 q"}));
    std::vector<std::string> marks;
    std::istringstream in(oneByOne);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# polls ", 0) == 0 || (!line.empty() && line[0] != '#')) marks.push_back(line);
    // The 0 of Up, held at poll 199 for its scan code, holds the mark of 200 there.
    const std::vector<std::string> want = {"# polls 100", "150 w",       "# polls 199", "199 Up",      "# polls 300",
                                           "# polls 400", "# polls 500", "520 q",       "# polls 600", "# polls 700"};
    EXPECT_EQ(marks, want);
}

}  // namespace
}  // namespace spaceduel
