// A recording watched as it grows (a room's duel): its keys as their lines
// come whole, how far the duel went between them, and its end, whether
// written, cut off, or a stream that is no recording.

#include "platform/machine/growing_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/key_codes.h"
#include "platform/recorder.h"

namespace spaceduel {
namespace {

void Add(GrowingRecording& r, const std::string& text) {
    r.Append(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<WatchedKey> Drain(GrowingRecording& r) {
    std::vector<WatchedKey> all;
    while (auto key = r.Next()) all.push_back(*key);
    return all;
}

TEST(GrowingRecording, KeysComeAsTheirLinesComeWholeWithHowFarTheDuelWent) {
    GrowingRecording r;
    EXPECT_TRUE(r.Growing());
    Add(r, "# spaceduel 1.0.0 recording\n# ms 400\n0 Ent");
    EXPECT_FALSE(r.Next());  // half a line is no key yet
    EXPECT_FALSE(r.Ended());
    EXPECT_EQ(r.QuietBelow(), 0);
    Add(r, "er Up\n# polls 4500");
    EXPECT_EQ(Drain(r), (std::vector<WatchedKey>{{0, kEnter, 400}, {0, kExtendedPrefix, 400}, {0, kScanUp, 400}}));
    EXPECT_EQ(r.QuietBelow(), 0);  // the mark's line is not whole yet
    Add(r, "0\n");
    EXPECT_EQ(r.QuietBelow(), 45000);
    EXPECT_EQ(r.ReachedMs(), 400 + 500);  // half a second of the duel after the last key
    Add(r, "# ms 2000\n90000 w\n");
    EXPECT_EQ(r.QuietBelow(), 90000);
    EXPECT_EQ(r.ReachedMs(), 2000);
    EXPECT_EQ(Drain(r), (std::vector<WatchedKey>{{90000, 'w', 2000}}));
    EXPECT_FALSE(r.Ended());
    Add(r, "# end polls 99000\n# anything after the end is not read\n");
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(r.EndPolls(), 99000);
    EXPECT_EQ(r.QuietBelow(), 99000);
    EXPECT_EQ(r.EndLine(), "the duel is over");
}

TEST(GrowingRecording, PiecesFromAnotherThreadArriveInOrder) {
    GrowingRecording r;
    std::thread network([&r] {
        for (int poll = 0; poll < 1000; ++poll) Add(r, std::to_string(poll) + " a\n");
        r.Cut("the host has left room HJK7MN");
    });
    std::vector<WatchedKey> got;
    while (!r.Ended() || got.size() < 1000) {
        if (auto key = r.Next()) got.push_back(*key);
    }
    network.join();
    ASSERT_EQ(got.size(), 1000u);
    for (int poll = 0; poll < 1000; ++poll) EXPECT_EQ(got[poll].poll, poll);
    EXPECT_EQ(r.EndLine(), "the host has left room HJK7MN");
    EXPECT_EQ(r.EndPolls(), -1);  // cut off: the watching ends where the stream went
    EXPECT_EQ(r.QuietBelow(), 999);
}

// What came before a fault still plays; nothing after it, and one line
// says where the stream went wrong.
TEST(GrowingRecording, AStreamThatIsNoRecordingEndsAtItsFirstFaultWithOneLine) {
    struct Case {
        const char* stream;
        const char* line;
    };
    const Case cases[] = {
        {"5 w\n6 Shift\n7 a\n", "the room's stream is no recording (line 2: "},
        {"5 w\n3 a\n", "the room's stream is no recording (line 2: a key at a poll below the key before it)"},
        {"5 w\n# polls 900\n# polls 800\n", "the room's stream is no recording (line 3: polls 800 go back)"},
        {"5 w\n# end polls 2\n", "the room's stream is no recording (line 2: the end is below the last key's poll)"},
        {"5 w\n\x01\x02\xff garbage\n", "the room's stream is no recording (line 2: "},
    };
    for (const Case& c : cases) {
        GrowingRecording r;
        Add(r, c.stream);
        EXPECT_TRUE(r.Ended()) << c.stream;
        EXPECT_EQ(r.EndLine().rfind(c.line, 0), 0u) << r.EndLine();
        const std::vector<WatchedKey> keys = Drain(r);
        ASSERT_FALSE(keys.empty()) << c.stream;
        EXPECT_EQ(keys.front(), (WatchedKey{5, 'w', 0}));
        for (const WatchedKey& k : keys) EXPECT_NE(k.code, 'a') << c.stream;
        Add(r, "9 a\n");  // nothing is read after the fault
        EXPECT_FALSE(r.Next());
    }
    // A line longer than any recording's is not held on to without end.
    GrowingRecording endless;
    Add(endless, "5 w\n");
    for (int i = 0; i < 100 && !endless.Ended(); ++i) Add(endless, std::string(1000, 'x'));
    EXPECT_TRUE(endless.Ended());
    EXPECT_NE(endless.EndLine().find("longer than any recording's"), std::string::npos);
}

TEST(GrowingRecording, AFullStreamEndsWithItsLine) {
    GrowingRecording r;
    Add(r, std::string("# ms 10\n5 w\n# polls 45000\n") + RecordingCopy::kFullLine + "45001 a\n");
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(r.EndLine(), "the room's stream is full: watching ends here");
    EXPECT_EQ(r.EndPolls(), -1);
    EXPECT_EQ(r.QuietBelow(), 45000);
    EXPECT_EQ(Drain(r), (std::vector<WatchedKey>{{5, 'w', 10}}));
}

}  // namespace
}  // namespace spaceduel
