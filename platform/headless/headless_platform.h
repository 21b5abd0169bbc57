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
    enum class Reason { KeysUsedUp, PollLimit, ScriptFault };
    Reason reason;
};

// Where the tone log goes instead of ToneLog(), as the run goes: a long run
// then holds none of it.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void Tone(const ToneEvent& event) = 0;
};

// Where the tones of a run go that nobody asked to hear: nowhere, so the run
// keeps nothing of them however long it lasts.
class DroppedTones : public ToneSink {
public:
    void Tone(const ToneEvent&) override {}
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() = default;
    explicit HeadlessPlatform(std::vector<ScriptedKey> keys, std::optional<int64_t> untilPoll = std::nullopt);
    // Keys pulled from `script` as the game reads them, so the run holds only
    // the word of the script it is on. A fault of the script stops the run
    // where it is met; the reader says which.
    explicit HeadlessPlatform(KeyScriptReader& script, std::optional<int64_t> untilPoll = std::nullopt);

    void OpenScreen() override;
    void CloseScreen() override;
    void SetBackdropColour(int c) override { backdrop_ = c & 15; }

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // Adds codes to the end of the script, available from the given poll on.
    void PushKeys(std::initializer_list<uint8_t> codes, int64_t poll = 0);

    // Every tone from now on goes to `sink` (nullptr: to ToneLog() again).
    void SendTonesTo(ToneSink* sink) { toneSink_ = sink; }

    // What the game's picture shows with the backdrop applied.
    uint8_t ShownColour(int x, int y) const;
    std::vector<uint8_t> ShownRgb() const;  // 640 x 480 x 3 bytes

    int Backdrop() const { return backdrop_; }
    bool ScreenOpen() const { return screenOpen_; }
    int64_t NowMs() const { return nowMs_; }
    int ToneHz() const { return toneHz_; }
    const std::vector<ToneEvent>& ToneLog() const { return toneLog_; }
    // The given and pushed codes not yet read; a reader's are not counted.
    size_t KeysLeft() const { return keys_.size() - nextKey_; }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;
    // A script's quiet polls take no time: all of them are known.
    int64_t KnownQuietPolls(int64_t most) override { return QuietPolls(most); }

private:
    // The next scripted code: the reader's first, then the given and pushed
    // ones; nullptr when none is left.
    const ScriptedKey* Upcoming();
    void TakeUpcoming();
    // The poll after which the run stops, where one is known with `next`
    // the upcoming code.
    std::optional<int64_t> StopPoll(const ScriptedKey* next) const;
    void Log(const ToneEvent& event);

    int backdrop_ = 0;
    bool screenOpen_ = false;

    KeyScriptReader* script_ = nullptr;
    std::vector<ScriptedKey> keys_;
    size_t nextKey_ = 0;
    std::optional<int64_t> untilPoll_;

    int64_t nowMs_ = 0;
    int toneHz_ = 0;
    std::vector<ToneEvent> toneLog_;
    ToneSink* toneSink_ = nullptr;
};

}  // namespace spaceduel
