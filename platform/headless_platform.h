#pragma once
// A platform with no devices: a frame of palette indices in memory, keys fed
// from a script by poll count, a virtual millisecond clock and a log of every
// tone. Tests and the replay tool run the game on it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/indexed_frame.h"
#include "platform/palette.h"
#include "platform/platform.h"

namespace spaceduel {

struct ScriptedKey {
    int64_t poll;  // available once the run's poll count has reached this
    uint8_t code;
};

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
    void ClearScreen() override { frame_.Clear(); }
    void SetDrawColour(int c) override { frame_.SetDrawColour(c); }
    void SetFillColour(int c) override { frame_.SetFillColour(c); }
    void FillBox(int x1, int y1, int x2, int y2) override { frame_.FillBox(x1, y1, x2, y2); }
    void DrawBox(int x1, int y1, int x2, int y2) override { frame_.DrawBox(x1, y1, x2, y2); }
    void DrawLine(int x1, int y1, int x2, int y2) override { frame_.DrawLine(x1, y1, x2, y2); }
    void MovePen(int x, int y) override { frame_.MovePen(x, y); }
    void DrawPenLine(int x, int y) override { frame_.DrawPenLine(x, y); }
    int PenX() const override { return frame_.PenX(); }
    int PenY() const override { return frame_.PenY(); }
    void DrawCircle(int x, int y, int r) override { frame_.DrawCircle(x, y, r); }
    void SetPixel(int x, int y, int c) override { frame_.SetPixel(x, y, c); }
    void SetBackdropColour(int c) override { backdrop_ = c & 15; }

    bool KeyWaiting() override;
    uint8_t WaitKey() override;

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // Adds codes to the end of the script, available from the given poll on.
    void PushKeys(std::initializer_list<uint8_t> codes, int64_t poll = 0);

    // What the frame holds, and what it shows with the backdrop applied.
    uint8_t PixelAt(int x, int y) const { return frame_.PixelAt(x, y); }
    uint8_t ShownColour(int x, int y) const;
    std::vector<uint8_t> ShownRgb() const;  // 640 x 480 x 3 bytes
    const std::vector<uint8_t>& Frame() const { return frame_.Pixels(); }

    int DrawColour() const { return frame_.DrawColour(); }
    int FillColour() const { return frame_.FillColour(); }
    int Backdrop() const { return backdrop_; }
    bool ScreenOpen() const { return screenOpen_; }
    int64_t Polls() const { return polls_; }
    int64_t NowMs() const { return nowMs_; }
    int ToneHz() const { return toneHz_; }
    const std::vector<ToneEvent>& ToneLog() const { return toneLog_; }
    size_t KeysLeft() const { return keys_.size() - nextKey_; }

private:
    IndexedFrame frame_;
    int backdrop_ = 0;
    bool screenOpen_ = false;

    std::vector<ScriptedKey> keys_;
    size_t nextKey_ = 0;
    std::optional<int64_t> untilPoll_;
    int64_t polls_ = 0;

    int64_t nowMs_ = 0;
    int toneHz_ = 0;
    std::vector<ToneEvent> toneLog_;
};

}  // namespace spaceduel
