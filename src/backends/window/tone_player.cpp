/*
 * Plays queued tones through an SDL callback device. queue() appends samples under the mutex, and
 * fill(), on SDL's audio thread, copies them out and tells when the last have played. That end
 * wakes drain() through the condition variable and the owner through the eventfd; the owner's call
 * to ended() then closes the device. The device is never closed from fill(), since closing waits
 * for that thread.
 */
#include "backends/window/tone_player.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "backends/window/square_wave.h"

namespace korvela {

namespace {

constexpr std::int16_t bell_amplitude = 6000;  // a quarter of full scale: clear, not harsh
constexpr int sample_rate = 48000;

}  // namespace

TonePlayer::TonePlayer() : ended_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TonePlayer::~TonePlayer() {
    close();
    if (ended_fd_ >= 0) ::close(ended_fd_);
}

bool TonePlayer::ensure_open() {
    if (device_ != 0) return true;
    if (failed_) return false;
    // audio_started_ outlives close_device(), so a later tone reopens the device without starting
    // the subsystem again.
    if (!audio_started_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    audio_started_ = true;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // samples we queue are always 48 kHz mono 16-bit.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started_ = false;
        // Stays set, even after close(): later tones return at once instead of trying again.
        failed_ = true;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SDLCALL TonePlayer::fill(void* player, Uint8* stream, int length) {
    auto& self = *static_cast<TonePlayer*>(player);
    const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    bool ended = false;
    {
        const std::lock_guard lock(self.mutex_);
        // With 4800 samples, next_ at 4096 and 1024 wanted, 704 are copied and 320 zeroed; next_
        // reaches 4800, so the following call finds nothing left and reports the end.
        const std::size_t count = std::min(wanted, self.samples_.size() - self.next_);
        std::memcpy(stream, self.samples_.data() + self.next_, count * sizeof(std::int16_t));
        std::memset(stream + count * sizeof(std::int16_t), 0, (wanted - count) * sizeof(std::int16_t));
        self.next_ += count;
        if (count > 0) {
            self.last_in_buffer_ = self.next_ == self.samples_.size();
        } else if (self.last_in_buffer_ && self.playing_) {
            // Asked for more after the last samples: they have played.
            self.last_in_buffer_ = false;
            self.playing_ = false;
            self.samples_.clear();
            self.next_ = 0;
            ended = true;
        }
    }
    if (!ended) return;
    self.played_.notify_all();
    if (self.ended_fd_ >= 0) {
        const std::uint64_t one = 1;
        // Ends not yet read add up in the counter, so one read clears them all.
        [[maybe_unused]] const ssize_t ignored = ::write(self.ended_fd_, &one, sizeof one);
    }
}

void TonePlayer::queue(int frequency_hz, std::chrono::milliseconds length) {
    const auto wave = square_wave(sample_rate, frequency_hz, length, bell_amplitude);
    // An empty wave must not open the device: with nothing to play, no end would come to close it.
    if (wave.empty() || !ensure_open()) return;
    const std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), wave.begin(), wave.end());
    playing_ = true;
}

void TonePlayer::drain(std::chrono::milliseconds limit) {
    if (device_ == 0) return;
    std::unique_lock lock(mutex_);
    played_.wait_for(lock, limit, [&] { return !playing_; });
}

void TonePlayer::ended() {
    if (ended_fd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(ended_fd_, &count, sizeof count);
    }
    if (device_ == 0) return;
    {
        const std::lock_guard lock(mutex_);
        if (playing_) return;  // another tone came meanwhile
    }
    close_device();
}

void TonePlayer::close_device() {
    // Called without the mutex: fill() takes it, and closing would wait for ever.
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the audio thread to end
    device_ = 0;
    const std::lock_guard lock(mutex_);
    samples_.clear();
    next_ = 0;
    last_in_buffer_ = false;
    playing_ = false;
}

void TonePlayer::close() {
    close_device();
    if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_started_ = false;
}

}  // namespace korvela
