#include "platform/sdl/sdl_speaker.h"

#include <algorithm>

#include "platform/sdl/host_clock.h"

namespace spaceduel {

namespace {
constexpr int kSampleRate = 48000;
constexpr int kBlockFrames = 256;  // about 5 ms a block
constexpr double kFullVolume = 0.25;  // of full scale: clearly heard, never harsh
}  // namespace

void SdlSpeaker::Open() {
    if (device_ != 0) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    renderer_ = std::make_unique<ToneRenderer>(kSampleRate, kFullVolume * std::clamp(volume_, 0, 100) / 100.0);
    clock_ = std::make_unique<StreamClock>(kSampleRate);
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockFrames;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    latencyFrames_ = kLatency * kSampleRate / kNanosPerSecond;
    SDL_PauseAudioDevice(device_, 0);
}

void SdlSpeaker::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::Change(Nanos now, SpeakerChange::What what, int hz) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    int64_t at = clock_->Started() ? clock_->PositionAt(now) + latencyFrames_ : renderer_->Earliest();
    at = std::max(at, lastAt_);
    lastAt_ = at;
    renderer_->Schedule({at, what, hz});
    SDL_UnlockAudioDevice(device_);
}

// On the audio thread, with the device locked.
void SdlSpeaker::Fill(void* self, Uint8* stream, int bytes) {
    auto* s = static_cast<SdlSpeaker*>(self);
    const int frames = bytes / static_cast<int>(sizeof(int16_t));
    s->clock_->BlockRequested(HostNow(), s->renderer_->Rendered(), frames);
    s->renderer_->Render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(frames));
}

}  // namespace spaceduel
