#pragma once
// The PC speaker through SDL audio. Every change is stamped with the host
// time of the call and sounds at that time plus a fixed latency, so a pip is
// exactly as long as the game held it and a sweep steps where the game
// stepped it. Without an audio device the speaker is simply silent.

#include <SDL.h>

#include <memory>

#include "platform/pc/stream_clock.h"
#include "platform/pc/tone_renderer.h"

namespace spaceduel {

class SdlSpeaker {
public:
    // How far behind the game's calls the sound runs: room for one audio
    // block of the device and the audio thread's late wake-ups.
    static constexpr Nanos kLatency = 20 * kNanosPerMs;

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

private:
    static void Fill(void* self, Uint8* stream, int bytes);

    int volume_ = 100;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneRenderer> renderer_;
    std::unique_ptr<StreamClock> clock_;
    int64_t latencyFrames_ = 0;
    int64_t lastAt_ = 0;  // changes keep their order in the stream
};

}  // namespace spaceduel
