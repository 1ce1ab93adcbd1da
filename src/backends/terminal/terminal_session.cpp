#include "backends/terminal/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvela {

namespace {

// Shared with the signal handlers, which may only use write() and
// tcsetattr(): the saved settings and one flag that says the terminal is in
// the lesson's mode.  Whoever clears the flag restores, so it happens once.
std::atomic<bool> terminal_raw{false};
static_assert(std::atomic<bool>::is_always_lock_free);
termios saved_settings{};
int resize_notice_fd = -1;
bool session_open = false;

constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l";         // alternate screen, cursor hidden
constexpr char leave_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";  // normal attributes, cursor shown, main screen

constexpr std::array ending_signals{SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, ending_signals.size()> previous_actions{};
struct sigaction previous_resize_action {};
struct sigaction previous_hangup_action {};
struct sigaction previous_terminate_action {};

// A hang-up ends the lesson, not the program at once: the scores are saved
// first.  Set by the handler, read by the back-end.
std::atomic<bool> hangup_came{false};
// SIGTERM (a shutdown, say) stops the lesson the same way, so that the
// scores are saved before the program ends; a second one ends it at once.
std::atomic<bool> terminate_came{false};

void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void restore_terminal() {
    if (!terminal_raw.exchange(false)) return;
    write_all(STDOUT_FILENO, leave_sequence, sizeof leave_sequence - 1);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_settings);
}

// The same from ordinary code: a signal that comes meanwhile waits until the
// terminal is back, so it cannot end the program half way through.
void restore_terminal_unhurried() {
    sigset_t ending;
    sigset_t previous;
    sigemptyset(&ending);
    for (const int signal_number : ending_signals) sigaddset(&ending, signal_number);
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    restore_terminal();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal();
    // The handler was reset to the default on entry (SA_RESETHAND); the
    // signal is taken again once this handler returns.
    ::raise(signal_number);
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    const char notice = 1;
    if (resize_notice_fd >= 0) (void)!::write(resize_notice_fd, &notice, 1);
    errno = saved_errno;
}

void on_hangup(int signal_number) {
    hangup_came.store(true);
    on_resize(signal_number);  // wakes the back-end's wait
}

void on_terminate(int signal_number) {
    if (terminate_came.exchange(true)) {
        on_ending_signal(signal_number);
        return;
    }
    on_resize(signal_number);
}

void install_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        ::sigaction(ending_signals[i], &action, &previous_actions[i]);
    }
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = on_resize;
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, &previous_resize_action);
    struct sigaction hangup = resize;
    hangup.sa_handler = on_hangup;
    ::sigaction(SIGHUP, &hangup, &previous_hangup_action);
    struct sigaction terminate = resize;
    terminate.sa_handler = on_terminate;
    ::sigaction(SIGTERM, &terminate, &previous_terminate_action);
}

void remove_handlers() {
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        ::sigaction(ending_signals[i], &previous_actions[i], nullptr);
    }
    ::sigaction(SIGWINCH, &previous_resize_action, nullptr);
    ::sigaction(SIGHUP, &previous_hangup_action, nullptr);
    ::sigaction(SIGTERM, &previous_terminate_action, nullptr);
}

termios lesson_settings(termios t) {
    // Every byte as it comes: no echo, no line editing, no signals from
    // Ctrl+C (it arrives as a byte and is reported as a request to leave),
    // no flow control, no output processing.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& error) {
    if (session_open) {
        error = "the terminal is already in use";
        return nullptr;
    }
    if (::tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return nullptr;
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    for (const int fd : pipe_fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    resize_notice_fd = pipe_fds[1];
    install_handlers();
    static const bool at_exit_registered = std::atexit(restore_terminal_unhurried) == 0;
    (void)at_exit_registered;

    terminal_raw.store(true);
    const termios raw = lesson_settings(saved_settings);
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
        error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
        terminal_raw.store(false);
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_settings);
        remove_handlers();
        resize_notice_fd = -1;
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return nullptr;
    }
    write_all(STDOUT_FILENO, enter_sequence, sizeof enter_sequence - 1);
    session_open = true;
    return std::unique_ptr<TerminalSession>(new TerminalSession(pipe_fds[0], pipe_fds[1]));
}

TerminalSession::TerminalSession(int resize_read, int resize_write)
    : resize_read_(resize_read), resize_write_(resize_write) {}

TerminalSession::~TerminalSession() {
    restore();
    remove_handlers();
    resize_notice_fd = -1;
    ::close(resize_read_);
    ::close(resize_write_);
    session_open = false;
}

void TerminalSession::restore() { restore_terminal_unhurried(); }

bool TerminalSession::restored() const { return !terminal_raw.load(); }

bool TerminalSession::hung_up() const { return hangup_came.load(); }

bool TerminalSession::terminated() const { return terminate_came.load(); }

void TerminalSession::take_resize_notices() {
    char notices[64];
    while (::read(resize_read_, notices, sizeof notices) > 0) {}
}

}  // namespace korvela
