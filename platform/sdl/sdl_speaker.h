#pragma once
// The PC speaker through SDL audio. Every change is stamped with the host
// time of the call and sounds at that time plus a fixed latency, so a pip is
// exactly as long as the game held it and a sweep steps where the game
// stepped it. Without an audio device the speaker is simply silent.
//
// An open device costs a wake-up of the audio thread every block, silent or
// not, so after a long silence the speaker rests: the device is closed, and
// opened again by the next key or pad press (the game's tones follow the
// players' keys) or at the latest by the next tone.

#include <SDL.h>

#include <memory>
#include <thread>

#include "platform/pc/stream_clock.h"
#include "platform/pc/tone_renderer.h"

namespace spaceduel {

class SdlSpeaker {
public:
    // How far behind the game's calls the sound runs: room for one audio
    // block of the device and the audio thread's late wake-ups.
    static constexpr Nanos kLatency = 30 * kNanosPerMs;

    SdlSpeaker() = default;
    ~SdlSpeaker() { Close(); }
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // The loudness, 0 (silent) to 100 (the full square wave's level); for
    // the next Open.
    void SetVolume(int percent) { volume_ = percent; }
    void Open();  // silently stays closed when there is no audio device
    void Close();
    void Change(Nanos now, SpeakerChange::What what, int hz = 0);

    // How long the tone must have been off before the device rests.
    static constexpr Nanos kRestAfter = 2 * kNanosPerSecond;
    static constexpr Nanos kNever = INT64_MAX;
    // When the device may rest, kNever while it may not; the owner calls
    // Rest at or after it.
    Nanos RestsAt() const;
    void Rest(Nanos now);
    // A key or button was pressed: a tone may follow, so a resting device is
    // opened now rather than when the game asks for the tone.
    void Wake();
    // Whether resting is allowed at all (not while a recording plays: its
    // tones come without a press to warn of them).
    void AllowRest(bool allow) { restAllowed_ = allow; }
    bool Resting() const { return resting_; }

private:
    // What one open device plays: a device reopened after a rest gets a
    // stream of its own while the old one may still be closing.
    struct Stream {
        Stream(int sampleRate, double amplitude) : renderer(sampleRate, amplitude), clock(sampleRate) {}
        ToneRenderer renderer;
        StreamClock clock;
    };
    static void Fill(void* stream, Uint8* samples, int bytes);
    bool OpenDevice();
    void FinishClosing();

    int volume_ = 100;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<Stream> stream_;
    // Closing a device waits for its audio thread to play out its last
    // blocks (tens of milliseconds): a rest closes it on a thread of its own.
    std::thread closing_;
    int64_t latencyFrames_ = 0;
    int64_t lastAt_ = 0;  // changes keep their order in the stream

    bool toneOn_ = false;  // as the game last set it
    bool muted_ = false;   // as the window last set it; a reopened stream starts so
    Nanos quietSince_ = 0;  // host time the tone went off
    bool resting_ = false;
    bool restAllowed_ = true;
};

}  // namespace spaceduel
