#pragma once
// The speaker as a sample stream: a square wave switched on, retuned and
// off at given sample positions. Every edge of the wave is a band-limited
// step, so a high pip does not fold back into low whistles, and the volume
// ramps over a millisecond at every on and off, so nothing clicks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace spaceduel {

struct SpeakerChange {
    enum class What : uint8_t {
        Tone,    // the speaker sounds `hz`
        Off,     // the speaker is silent
        Mute,    // the whole machine stands still: silent, the tone is kept
        Unmute,  // and goes on
    };
    int64_t at;  // sample position in the stream
    What what;
    int hz = 0;
};

class ToneRenderer {
public:
    ToneRenderer(int sampleRate, double amplitude);

    // Changes must come in order of `at`; one whose position has already
    // been rendered takes effect at the first sample still to come.
    void Schedule(const SpeakerChange& change);
    void Render(int16_t* out, size_t frames);

    int64_t Rendered() const { return rendered_; }  // samples handed out so far
    // The first position a change can still take effect at.
    int64_t Earliest() const { return rendered_ + kHalfWidth; }

    // Half the length of a band-limited step, in samples; the wave is made
    // this far ahead of the samples handed out.
    static constexpr int kHalfWidth = 16;

private:
    void Step();  // makes the sample at synthTime_
    // How many of the next `most` samples are silence that changes nothing:
    // no tone, no fade, no edge still ringing, no change due.
    size_t QuietAhead(size_t most) const;
    // Whether the tone asked for can be heard: above half the sample rate a
    // tone has nothing left to hear.
    bool Audible() const { return hz_ > 0 && 2 * hz_ < sampleRate_; }
    void Apply(const SpeakerChange& change);
    void AddEdge(double at, double size);

    const std::vector<double>& steps_;  // the band-limited step, kOversample entries a sample
    int sampleRate_;
    double amplitude_;
    double rampStep_;  // volume change per sample
    std::deque<SpeakerChange> pending_;
    int64_t rendered_ = 0;
    int64_t synthTime_ = kHalfWidth;

    int hz_ = 0;          // 0: off
    int waveHz_ = 0;      // the pitch being made, also while fading out
    bool muted_ = false;
    double volume_ = 0;   // 0..1, ramps towards its target
    double phase_ = 0;    // 0..1 through a period: high in the first half
    double level_ = 1;    // +1 or -1, the wave's side at synthTime_
    bool running_ = false;

    static constexpr size_t kRing = 64;  // > 2 * kHalfWidth + 1, a power of two
    std::array<double, kRing> ring_{};
};

}  // namespace spaceduel
