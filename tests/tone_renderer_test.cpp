#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "platform/pc/tone_renderer.h"

namespace spaceduel {
namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;
constexpr int kPeak = 16384;  // kAmplitude of full scale
constexpr int kRamp = kRate / 1000;  // the 1 ms fade at every on and off
constexpr int kReach = ToneRenderer::kHalfWidth;  // how far a band-limited edge rings
using What = SpeakerChange::What;

std::vector<int16_t> Render(std::initializer_list<SpeakerChange> changes, size_t frames) {
    ToneRenderer r(kRate, kAmplitude);
    for (const SpeakerChange& c : changes) r.Schedule(c);
    std::vector<int16_t> out(frames);
    r.Render(out.data(), 100);  // in two blocks, as a device asks
    r.Render(out.data() + 100, frames - 100);
    return out;
}

// Positions where the wave crosses zero, between from and to.
std::vector<int> Crossings(const std::vector<int16_t>& s, int from, int to) {
    std::vector<int> at;
    for (int i = from + 1; i < to; ++i)
        if ((s[static_cast<size_t>(i - 1)] < 0) != (s[static_cast<size_t>(i)] < 0)) at.push_back(i);
    return at;
}

int PeakIn(const std::vector<int16_t>& s, int from, int to) {
    int peak = 0;
    for (int i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[static_cast<size_t>(i)])));
    return peak;
}

TEST(ToneRenderer, ASquareWaveOfThePeriodAskedForBetweenItsOnAndOff) {
    const int on = 960;
    const int off = on + 4800;  // 100 ms of 1000 Hz: 48 samples a period
    const auto s = Render({{on, What::Tone, 1000}, {off, What::Off}}, 9600);

    EXPECT_EQ(PeakIn(s, 0, on - kReach), 0);
    EXPECT_GT(std::abs(s[on + kRamp]), kPeak * 9 / 10);  // full volume after the fade
    EXPECT_EQ(PeakIn(s, off + kRamp + kReach, 9600), 0);
    EXPECT_GT(PeakIn(s, off - 24, off), kPeak * 9 / 10);  // still sounding right up to the off

    // A tone starts at the top of its period: the first fall is half a
    // period in, and then the wave crosses zero every 24 samples.
    const auto x = Crossings(s, on, off);
    ASSERT_GE(x.size(), 190u);
    EXPECT_NEAR(x.front(), on + 24, 1);
    for (size_t i = 1; i < x.size(); ++i) EXPECT_NEAR(x[i] - x[i - 1], 24, 1) << i;
    EXPECT_NEAR(static_cast<double>(x.back() - x.front()) / static_cast<double>(x.size() - 1), 24.0, 0.01);
    // High in the first half of each period, low in the second.
    EXPECT_GT(s[on + 12], 0);
    EXPECT_LT(s[on + 36], 0);
}

TEST(ToneRenderer, ASweepChangesPitchWhereTheGameChangedIt) {
    const int on = 480;
    const int step = on + 4800;
    const auto s = Render({{on, What::Tone, 1000}, {step, What::Tone, 2000}, {step + 4800, What::Off}}, 10200);
    // 4800 samples are 100 whole periods of 1000 Hz: the change comes at
    // the top of a period, and from there the halves are 12 samples long.
    const auto x = Crossings(s, on + 100, step + 4800);
    int shortHalves = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        const int want = x[i] <= step ? 24 : 12;
        EXPECT_NEAR(x[i] - x[i - 1], want, 1) << "crossing at " << x[i];
        shortHalves += want == 12;
    }
    EXPECT_NEAR(shortHalves, 4800 / 12 - 1, 1);
}

TEST(ToneRenderer, OnAndOffFadeInsteadOfClicking) {
    const int on = 1000;
    const int off = 2000;
    const auto s = Render({{on, What::Tone, 500}, {off, What::Off}}, 3000);
    // Ten samples into the fade the wave is still at a fifth of its height
    // at most; a hard switch would jump to the full height at once.
    EXPECT_LE(PeakIn(s, on - kReach, on + 10), kPeak / 4);
    EXPECT_LE(PeakIn(s, off + kRamp - 10, off + kRamp + kReach), kPeak / 4);
    // And the fade is heard to its end, not cut off where its last edges
    // still ring.
    EXPECT_GT(PeakIn(s, off + kRamp - 12, off + kRamp - 2), kPeak / 20);
}

// Power of one frequency in a Hann-windowed stretch of samples.
double PowerAt(const std::vector<int16_t>& s, int from, int n, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double v = hann * s[static_cast<size_t>(from + i)] + coeff * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

TEST(ToneRenderer, AHighPipDoesNotFoldBackIntoLowTones) {
    // A 5500 Hz square has odd harmonics at 16500, 27500, 38500, 49500 Hz...;
    // sampled at 48 kHz without band-limiting, 38500 and 49500 Hz would come
    // back as 9500 and 1500 Hz at a seventh and a ninth of the fundamental
    // (-17 and -19 dB). Band-limited, they stay far below hearing.
    const auto s = Render({{0, What::Tone, 5500}}, 9600);
    const int from = 2400;
    const int n = 4800;  // 100 ms: every frequency below is a whole number of cycles
    const double fundamental = PowerAt(s, from, n, 5500);
    const double third = PowerAt(s, from, n, 16500);
    EXPECT_NEAR(10 * std::log10(third / fundamental), 20 * std::log10(1.0 / 3), 1.0);  // the real harmonic stays
    for (double alias : {1500.0, 9500.0, 12500.0, 3500.0}) {
        const double db = 10 * std::log10(PowerAt(s, from, n, alias) / fundamental);
        EXPECT_LT(db, -60) << alias << " Hz";
    }
}

TEST(ToneRenderer, EdgesOnWholeSamplesAreNoLouderThanAnyOther) {
    // 3600 and 4800 Hz put edges exactly on samples (every 20 / 5 samples);
    // the others fall between. A band-limited square rings above its height
    // by the Gibbs overshoot only, well under a quarter.
    for (int hz : {3600, 4800, 6000, 1000, 440, 5500}) {
        const auto s = Render({{480, What::Tone, hz}}, 4800);
        EXPECT_LT(PeakIn(s, 0, 4800), kPeak * 5 / 4) << hz << " Hz";
        EXPECT_GT(PeakIn(s, 0, 4800), kPeak * 9 / 10) << hz << " Hz";
    }
}

TEST(ToneRenderer, MuteSilencesAndUnmuteGoesOnWithTheSameTone) {
    const auto s = Render({{0, What::Tone, 1000}, {2400, What::Mute}, {4800, What::Unmute}, {7200, What::Off}}, 8000);
    EXPECT_GT(PeakIn(s, 1000, 2400), kPeak * 9 / 10);
    EXPECT_EQ(PeakIn(s, 2400 + kRamp + kReach, 4800 - kReach), 0);
    EXPECT_GT(PeakIn(s, 4800 + kRamp, 7200), kPeak * 9 / 10);
    const auto x = Crossings(s, 4800 + kRamp, 7200);
    for (size_t i = 1; i < x.size(); ++i) EXPECT_NEAR(x[i] - x[i - 1], 24, 1);
}

TEST(ToneRenderer, AChangeThatComesLateSoundsAtOnce) {
    ToneRenderer r(kRate, kAmplitude);
    std::vector<int16_t> out(2000);
    r.Render(out.data(), 1000);
    r.Schedule({200, What::Tone, 1000});  // already past
    EXPECT_EQ(r.Earliest(), 1000 + kReach);
    r.Render(out.data() + 1000, 1000);
    EXPECT_EQ(PeakIn(out, 0, 1000), 0);
    EXPECT_GT(PeakIn(out, 1000 + kReach + kRamp, 2000), kPeak * 9 / 10);
}

TEST(ToneRenderer, TonesAboveHalfTheSampleRateAreSilent) {
    const auto s = Render({{0, What::Tone, 30000}}, 2000);
    EXPECT_EQ(PeakIn(s, 0, 2000), 0);
}

}  // namespace
}  // namespace spaceduel
