#include "platform/pc/tone_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace spaceduel {

namespace {

constexpr int kOversample = 64;
constexpr int kHalfWidth = ToneRenderer::kHalfWidth;
// Pass band up to 0.42 of the sample rate: just under 20 kHz at 48 kHz.
constexpr double kCutoff = 0.42;

// The band-limited unit step, from -kHalfWidth to +kHalfWidth samples around
// the edge: the running integral of a Blackman-windowed sinc.
struct StepTable {
    std::vector<double> value;
    StepTable() {
        const int n = 2 * kHalfWidth * kOversample;
        std::vector<double> kernel(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i - n / 2) / kOversample;
            const double x = 2 * kCutoff * t;
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = static_cast<double>(i) / n;
            const double blackman =
                0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) + 0.08 * std::cos(4 * std::numbers::pi * w);
            kernel[static_cast<size_t>(i)] = sinc * blackman;
        }
        value.assign(kernel.size(), 0.0);
        double sum = 0;
        for (size_t i = 1; i < kernel.size(); ++i) {
            sum += 0.5 * (kernel[i - 1] + kernel[i]);
            value[i] = sum;
        }
        for (double& v : value) v /= sum;
    }
};

const StepTable& Steps() {
    static const StepTable table;
    return table;
}

}  // namespace

// Built with the first renderer, not in the middle of a sound.
ToneRenderer::ToneRenderer(int sampleRate, double amplitude)
    : steps_(Steps().value), sampleRate_(sampleRate), amplitude_(amplitude), rampStep_(1000.0 / sampleRate) {}

void ToneRenderer::Schedule(const SpeakerChange& change) { pending_.push_back(change); }

void ToneRenderer::Apply(const SpeakerChange& c) {
    switch (c.what) {
        case SpeakerChange::What::Tone:
            hz_ = c.hz;
            break;
        case SpeakerChange::What::Off:
            hz_ = 0;
            break;
        case SpeakerChange::What::Mute:
            muted_ = true;
            break;
        case SpeakerChange::What::Unmute:
            muted_ = false;
            break;
    }
}

// A jump of the wave by `size` at the fractional sample time `at`, just
// before synthTime_: the plain jump is in the samples from synthTime_ on;
// what is added here turns it into the band-limited step.
void ToneRenderer::AddEdge(double at, double size) {
    const int64_t first = std::max(static_cast<int64_t>(std::ceil(at - kHalfWidth)), rendered_);
    const auto last = static_cast<int64_t>(std::floor(at + kHalfWidth));
    if (first > last) return;
    // The taps are whole samples apart, so all of them fall the same
    // fraction between two entries of the table: it is found once an edge.
    const double pos = (static_cast<double>(first) - at + kHalfWidth) * kOversample;
    const double whole = std::floor(pos);
    const double f = pos - whole;
    const auto top = static_cast<int64_t>(steps_.size()) - 1;
    auto i = static_cast<int64_t>(whole);
    for (int64_t m = first; m <= last; ++m, i += kOversample) {
        double step = 1;  // past the table's end the step is done
        if (i < 0) {
            step = 0;
        } else if (i < top) {
            const double below = steps_[static_cast<size_t>(i)];
            step = below + f * (steps_[static_cast<size_t>(i) + 1] - below);
        }
        const double plain = m >= synthTime_ ? 1.0 : 0.0;
        ring_[static_cast<size_t>(m) & (kRing - 1)] += size * (step - plain);
    }
}

size_t ToneRenderer::QuietAhead(size_t most) const {
    if (running_ || volume_ > 0) return 0;
    if (Audible() && !muted_) return 0;  // a tone about to fade in
    if (!pending_.empty()) {
        const int64_t due = pending_.front().at - synthTime_;
        if (due <= 0) return 0;
        most = std::min(most, static_cast<size_t>(due));
    }
    if (std::any_of(ring_.begin(), ring_.end(), [](double v) { return v != 0; })) return 0;
    return most;
}

void ToneRenderer::Step() {
    while (!pending_.empty() && pending_.front().at <= synthTime_) {
        Apply(pending_.front());
        pending_.pop_front();
    }
    const bool audible = Audible();
    const double target = audible && !muted_ ? 1.0 : 0.0;
    volume_ = volume_ < target ? std::min(target, volume_ + rampStep_) : std::max(target, volume_ - rampStep_);

    if (!running_ && volume_ > 0) {
        running_ = true;  // every tone from silence starts at the top of a period
        phase_ = 0;
        level_ = 1;
    }
    if (audible) waveHz_ = hz_;  // a tone fading out keeps its pitch
    if (running_) {
        const double inc = static_cast<double>(waveHz_) / sampleRate_;
        const double before = phase_;
        phase_ += inc;
        // Edges at half a period (down) and at the period's end (up).
        for (double edge = std::floor(before * 2) / 2 + 0.5; edge <= phase_; edge += 0.5) {
            const double at = static_cast<double>(synthTime_ - 1) + std::clamp((edge - before) / inc, 0.0, 1.0);
            level_ = -level_;
            AddEdge(at, 2 * level_ * volume_);
        }
        phase_ -= std::floor(phase_);
    }
    if (volume_ == 0) running_ = false;
    if (running_) ring_[static_cast<size_t>(synthTime_) & (kRing - 1)] += level_ * volume_;
    ++synthTime_;
}

void ToneRenderer::Render(int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames;) {
        // The speaker is silent most of a duel: silence is not worked out
        // sample by sample.
        if (const size_t quiet = QuietAhead(frames - i); quiet > 0) {
            std::fill(out + i, out + i + quiet, int16_t{0});
            synthTime_ += static_cast<int64_t>(quiet);
            rendered_ += static_cast<int64_t>(quiet);
            i += quiet;
            continue;
        }
        Step();
        double& slot = ring_[static_cast<size_t>(rendered_) & (kRing - 1)];
        const double v = std::clamp(slot * amplitude_, -1.0, 1.0) * 32767;
        out[i++] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);  // to the nearest, halves away from 0
        slot = 0;
        ++rendered_;
    }
}

}  // namespace spaceduel
