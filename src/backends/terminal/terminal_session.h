#pragma once

#include <memory>
#include <string>

// The terminal on standard input and output in the lesson's mode: raw
// input, the alternate screen, the cursor hidden.  It is put back exactly as
// it was on every way out, once: when the session ends, on restore(), at
// exit, and on a signal that would end the program (the signal then takes
// its default course).  A hang-up (SIGHUP) and SIGTERM do not end the
// program by themselves: they are noted, so that the lesson can stop and
// save its scores first (a second SIGTERM ends it at once).  Only one
// session can be open at a time.

namespace korvela {

class TerminalSession {
public:
    // Null, with a one-line reason in `error`, when the terminal refuses.
    static std::unique_ptr<TerminalSession> open(std::string& error);

    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Puts the terminal back; later calls do nothing.
    void restore();
    bool restored() const;

    // Becomes readable when the terminal has changed its size or hung up.
    int resize_fd() const { return resize_read_; }
    void take_resize_notices();
    bool hung_up() const;
    bool terminated() const;

private:
    TerminalSession(int resize_read, int resize_write);

    int resize_read_;
    int resize_write_;
};

}  // namespace korvela
