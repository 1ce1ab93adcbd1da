#include "backends/window/tone_player.h"

#include <algorithm>

#include "backends/window/square_wave.h"

namespace korvela {

namespace {

constexpr std::int16_t bell_amplitude = 6000;  // a quarter of full scale: clear, not harsh

}  // namespace

bool TonePlayer::ensure_open() {
    if (device_ != 0) return true;
    if (failed_) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // samples we queue are always 48 kHz mono 16-bit.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed_ = true;
        return false;
    }
    sample_rate_ = want.freq;
    buffer_samples_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void TonePlayer::queue(int frequency_hz, std::chrono::milliseconds length) {
    if (!ensure_open()) return;
    const auto samples = square_wave(sample_rate_, frequency_hz, length, bell_amplitude);
    if (samples.empty()) return;
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof samples[0]));
}

void TonePlayer::drain(std::chrono::milliseconds limit) {
    if (device_ == 0) return;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (SDL_GetQueuedAudioSize(device_) > 0 && std::chrono::steady_clock::now() < give_up) SDL_Delay(5);
    // The queue is empty once its last piece is in the device's buffer;
    // that piece still has to play.
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    const long tail_ms = 1000L * buffer_samples_ / std::max(sample_rate_, 1) + 5;
    SDL_Delay(static_cast<Uint32>(std::clamp<long>(tail_ms, 0, std::max<long>(remaining.count(), 0))));
}

void TonePlayer::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

}  // namespace korvela
