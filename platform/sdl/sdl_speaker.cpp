#include "platform/sdl/sdl_speaker.h"

#include <algorithm>

#include "platform/sdl/host_clock.h"

namespace spaceduel {

namespace {
constexpr int kSampleRate = 48000;
// About 21 ms a block: the audio thread wakes 47 times a second. A device
// takes two or three blocks to close, which a rest does off the game's thread.
constexpr int kBlockFrames = 1024;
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
    stream_ = std::make_unique<Stream>(kSampleRate, kFullVolume * std::clamp(volume_, 0, 100) / 100.0);
    lastAt_ = 0;
    if (muted_) stream_->renderer.Schedule({0, SpeakerChange::What::Mute});
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockFrames;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = stream_.get();
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    latencyFrames_ = kLatency * kSampleRate / kNanosPerSecond;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSpeaker::FinishClosing() {
    if (closing_.joinable()) closing_.join();
}

void SdlSpeaker::Close() {
    FinishClosing();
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
    FinishClosing();  // the last rest's, long done
    closing_ = std::thread([device = device_, stream = std::move(stream_)] { SDL_CloseAudioDevice(device); });
    device_ = 0;
    resting_ = true;
}

void SdlSpeaker::Wake() {
    if (!resting_) return;
    resting_ = false;
    // A driver of one device opens no second while the last still closes.
    FinishClosing();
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
    int64_t at = stream_->clock.Started() ? stream_->clock.PositionAt(now) + latencyFrames_ : stream_->renderer.Earliest();
    at = std::max(at, lastAt_);
    lastAt_ = at;
    stream_->renderer.Schedule({at, what, hz});
    SDL_UnlockAudioDevice(device_);
}

// On the audio thread, with the device locked.
void SdlSpeaker::Fill(void* stream, Uint8* samples, int bytes) {
    auto* s = static_cast<Stream*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(int16_t));
    s->clock.BlockRequested(HostNow(), s->renderer.Rendered(), frames);
    s->renderer.Render(reinterpret_cast<int16_t*>(samples), static_cast<size_t>(frames));
}

}  // namespace spaceduel
