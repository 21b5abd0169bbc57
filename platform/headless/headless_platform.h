#pragma once
// A platform with no devices: the picture stays in memory, keys come from a
// script by poll count, time is a virtual millisecond clock and every tone
// is logged. Tests and the replay tool run the game on it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/key_script.h"
#include "platform/platform.h"

namespace spaceduel {

struct ToneEvent {
    int64_t ms;  // virtual time of the call
    int hz;      // 0 for ToneOff
    bool operator==(const ToneEvent&) const = default;
};

// Thrown out of KeyWaiting or WaitKey when the script says the run is over.
// The game never catches it; whoever started the run does.
struct RunStopped {
    enum class Reason { KeysUsedUp, PollLimit };
    Reason reason;
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() = default;
    explicit HeadlessPlatform(std::vector<ScriptedKey> keys, std::optional<int64_t> untilPoll = std::nullopt);

    void OpenScreen() override;
    void CloseScreen() override;
    void SetBackdropColour(int c) override { backdrop_ = c & 15; }

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // Adds codes to the end of the script, available from the given poll on.
    void PushKeys(std::initializer_list<uint8_t> codes, int64_t poll = 0);

    // What the game's picture shows with the backdrop applied.
    uint8_t ShownColour(int x, int y) const;
    std::vector<uint8_t> ShownRgb() const;  // 640 x 480 x 3 bytes

    int Backdrop() const { return backdrop_; }
    bool ScreenOpen() const { return screenOpen_; }
    int64_t NowMs() const { return nowMs_; }
    int ToneHz() const { return toneHz_; }
    const std::vector<ToneEvent>& ToneLog() const { return toneLog_; }
    size_t KeysLeft() const { return keys_.size() - nextKey_; }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;

private:
    int backdrop_ = 0;
    bool screenOpen_ = false;

    std::vector<ScriptedKey> keys_;
    size_t nextKey_ = 0;
    std::optional<int64_t> untilPoll_;

    int64_t nowMs_ = 0;
    int toneHz_ = 0;
    std::vector<ToneEvent> toneLog_;
};

}  // namespace spaceduel
