#pragma once

#include <SDL.h>

#include <chrono>

// The bell through SDL audio.  The device is opened at the first tone, so a
// program that never rings does not touch the sound system; when it cannot
// be opened the bell stays silent and nothing fails.

namespace korvela {

class TonePlayer {
public:
    TonePlayer() = default;
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;
    ~TonePlayer() { close(); }

    // Queues a square wave and returns at once; it plays while the program
    // goes on.
    void queue(int frequency_hz, std::chrono::milliseconds length);

    // Waits until everything queued has played, at most `limit`.
    void drain(std::chrono::milliseconds limit = std::chrono::seconds{2});

    void close();

    // Whether tones can be heard: false before the first tone and after a
    // failed open.
    bool open() const { return device_ != 0; }

private:
    bool ensure_open();

    SDL_AudioDeviceID device_ = 0;
    bool failed_ = false;
    int sample_rate_ = 0;
    int buffer_samples_ = 0;
};

}  // namespace korvela
