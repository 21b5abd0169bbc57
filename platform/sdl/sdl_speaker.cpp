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
    if (device_ != 0 || resting_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    if (!OpenDevice()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    quietSince_ = HostNow();
}

// A fresh stream: its first block starts from silence, so a reopened
// device neither clicks nor replays anything of the last one.
bool SdlSpeaker::OpenDevice() {
    renderer_ = std::make_unique<ToneRenderer>(kSampleRate, kFullVolume * std::clamp(volume_, 0, 100) / 100.0);
    clock_ = std::make_unique<StreamClock>(kSampleRate);
    lastAt_ = 0;
    if (muted_) renderer_->Schedule({0, SpeakerChange::What::Mute});
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockFrames;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    latencyFrames_ = kLatency * kSampleRate / kNanosPerSecond;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSpeaker::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (device_ != 0 || resting_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    resting_ = false;
}

Nanos SdlSpeaker::RestsAt() const {
    if (device_ == 0 || toneOn_ || !restAllowed_) return kNever;
    return quietSince_ + kRestAfter;
}

void SdlSpeaker::Rest(Nanos now) {
    if (now < RestsAt()) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    resting_ = true;
}

void SdlSpeaker::Wake() {
    if (!resting_) return;
    resting_ = false;
    OpenDevice();
    quietSince_ = HostNow();
}

void SdlSpeaker::Change(Nanos now, SpeakerChange::What what, int hz) {
    using What = SpeakerChange::What;
    if (what == What::Tone || what == What::Off) {
        toneOn_ = what == What::Tone;
        if (!toneOn_) quietSince_ = now;
    } else {
        muted_ = what == What::Mute;
    }
    if (resting_ && what == What::Tone) Wake();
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
