#pragma once
// A platform with no devices: a frame of palette indices in memory, keys fed
// from a script by poll count, a virtual millisecond clock and a log of every
// tone. Tests and the replay tool run the game on it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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
    void ClearScreen() override;
    void SetDrawColour(int c) override { drawColour_ = c & 15; }
    void SetFillColour(int c) override { fillColour_ = c & 15; }
    void FillBox(int x1, int y1, int x2, int y2) override;
    void DrawBox(int x1, int y1, int x2, int y2) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void MovePen(int x, int y) override;
    void DrawPenLine(int x, int y) override;
    int PenX() const override { return penX_; }
    int PenY() const override { return penY_; }
    void DrawCircle(int x, int y, int r) override;
    void SetPixel(int x, int y, int c) override;
    void SetBackdropColour(int c) override { backdrop_ = c & 15; }

    bool KeyWaiting() override;
    uint8_t WaitKey() override;

    void ToneOn(int hz) override;
    void ToneOff() override;
    void WaitMs(int ms) override;

    // Adds codes to the end of the script, available from the given poll on.
    void PushKeys(std::initializer_list<uint8_t> codes, int64_t poll = 0);

    // What the frame holds, and what it shows with the backdrop applied.
    uint8_t PixelAt(int x, int y) const;
    uint8_t ShownColour(int x, int y) const;
    std::vector<uint8_t> ShownRgb() const;  // 640 x 480 x 3 bytes
    const std::vector<uint8_t>& Frame() const { return frame_; }

    int DrawColour() const { return drawColour_; }
    int FillColour() const { return fillColour_; }
    int Backdrop() const { return backdrop_; }
    bool ScreenOpen() const { return screenOpen_; }
    int64_t Polls() const { return polls_; }
    int64_t NowMs() const { return nowMs_; }
    int ToneHz() const { return toneHz_; }
    const std::vector<ToneEvent>& ToneLog() const { return toneLog_; }
    size_t KeysLeft() const { return keys_.size() - nextKey_; }

private:
    void Plot(int x, int y, int c);

    std::vector<uint8_t> frame_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
    int drawColour_ = 15;
    int fillColour_ = 15;
    int backdrop_ = 0;
    int penX_ = 0;
    int penY_ = 0;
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
