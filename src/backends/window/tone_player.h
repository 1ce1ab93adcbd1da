#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// The bell through SDL audio.  The device is opened at the first tone, so a
// program that never rings does not touch the sound system; when it cannot
// be opened the bell stays silent and nothing fails.  While nothing plays
// the device is closed, so no audio thread wakes for silence.

namespace korvela {

class TonePlayer {
public:
    TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    ~TonePlayer();

    // Queues a square wave and returns at once; it plays while the program
    // goes on.
    void queue(int frequency_hz, std::chrono::milliseconds length);

    // Waits until everything queued has played, at most `limit`.
    void drain(std::chrono::milliseconds limit = std::chrono::seconds{2});

    // Readable once the last queued sample has played (-1 when it could not
    // be made); the owner then calls ended().
    int ended_fd() const { return ended_fd_; }

    // Closes the device once nothing is left to play.
    void ended();

    void close();

    // Whether tones can be heard: false before the first tone and after a
    // failed open.
    bool open() const { return device_ != 0; }

private:
    bool ensure_open();
    void close_device();
    static void SDLCALL fill(void* player, Uint8* stream, int length);

    int ended_fd_;
    SDL_AudioDeviceID device_ = 0;
    bool failed_ = false;
    bool audio_started_ = false;

    // Shared with the audio thread.
    std::mutex mutex_;
    std::condition_variable played_;
    std::vector<std::int16_t> samples_;
    std::size_t next_ = 0;
    bool last_in_buffer_ = false;  // the last samples went to the device; they play during its next period
    bool playing_ = false;
};

}  // namespace korvela
