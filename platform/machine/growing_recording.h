#pragma once
// A recording watched while it is still being written: a room's duel, its
// stream arriving piece by piece from the room server. The pieces are
// taken in from any thread; the keys are read on the game's, each whole
// line checked as a key script's line is, and the recording's own marks
// ("# polls N") say how far the duel went between keys. A stream that is
// no recording ends the watching at its first fault, with one line.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/watch_playback.h"

namespace spaceduel {

class GrowingRecording final : public WatchedKeys {
public:
    // The stream's next bytes, in order; from any thread.
    void Append(std::span<const uint8_t> bytes);
    // Nothing more will come, and why (the room ended, the host left); the
    // keys already come still play. From any thread.
    void Cut(const std::string& why);

    std::optional<WatchedKey> Next() override;
    bool Growing() const override { return true; }
    bool Ended() override;
    int64_t QuietBelow() override;
    int64_t EndPolls() override;
    int64_t ReachedMs() override;
    std::string EndLine() override;

    // Bytes taken in so far, for a reader that asks for the rest.
    uint64_t Received();

private:
    void TakeIn();  // on the game's thread: the pieces come in as lines
    void ReadLine(const std::string& line);
    void Fail(const std::string& message);

    std::mutex mutex_;  // guards the two below, the rest is the game thread's
    std::string incoming_;
    std::optional<std::string> cutWhy_;
    uint64_t received_ = 0;

    std::string partial_;  // a line not yet whole
    int64_t lineNo_ = 0;
    std::deque<WatchedKey> ready_;
    int64_t pendingMs_ = -1;  // from a "# ms N" for the next key line
    int64_t lastMs_ = 0;      // the time of the latest key line
    int64_t lastPoll_ = 0;    // and its poll
    int64_t quietBelow_ = 0;
    int64_t endPolls_ = -1;
    bool ended_ = false;
    std::string endLine_;
};

}  // namespace spaceduel
