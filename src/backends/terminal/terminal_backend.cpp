#include "backends/terminal/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/terminal/cell_renderer.h"
#include "backends/terminal/glyph_set.h"
#include "backends/terminal/key_decoder.h"
#include "backends/terminal/size_notice.h"
#include "backends/terminal/terminal_abilities.h"
#include "backends/terminal/terminal_charset.h"
#include "backends/terminal/terminal_session.h"
#include "backends/terminal/terminal_writer.h"

namespace korvela {

namespace {

void write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
            continue;
        }
        if (n <= 0) return;  // the terminal is gone; nothing more can be shown
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::pair<int, int> terminal_size() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return {grid_columns, grid_rows};  // a terminal that will not say is taken to fit
    }
    return {size.ws_col, size.ws_row};
}

// The terminal has gone, or the program is told to end: the lesson stops,
// saves and ends without waiting for its pauses.
constexpr InputEvent ending_event{InputEvent::Kind::leave, 0, 0, true};

timespec as_timespec(MonotonicClock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

class TerminalBackend final : public Backend {
public:
    TerminalBackend(std::unique_ptr<TerminalSession> session, GlyphSet glyphs, TerminalAbilities abilities)
        : session_(std::move(session)), renderer_(glyphs), writer_(abilities) {}

    void present(const Screen& screen) override {
        cells_ = &renderer_.render(screen);
        unwritten_rows_ |= renderer_.rows_redone();
        show();
    }

    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext&,
                        InputSink& sink) override;

    void queue_tone(int, std::chrono::milliseconds) override {
        if (!session_->restored()) write_out("\a");
    }

    void drain_tones() override {}  // the terminal's bell needs no waiting for

    void restore_display() override { session_->restore(); }

    void report_after_restore(const char* line) override {
        session_->restore();  // the line must land on the main screen, where it stays
        Backend::report_after_restore(line);
    }

private:
    void show();
    std::vector<InputEvent> read_input();

    std::unique_ptr<TerminalSession> session_;
    CellRenderer renderer_;  // only the cells drawing changed are redone
    TerminalWriter writer_;
    KeyDecoder decoder_;
    const CellFrame* cells_ = nullptr;                // the renderer's, once a screen came
    FrameRows unwritten_rows_;                        // redone since the writer last saw the frame
    std::optional<std::pair<int, int>> notice_size_;  // the size the notice shows, while it does
    bool input_closed_ = false;
};

// Shows the last frame, or the notice while the terminal is too small; the
// lesson goes on either way, and the frame comes back once the terminal fits.
void TerminalBackend::show() {
    if (session_->restored()) return;
    const auto [columns, rows] = terminal_size();
    if (!grid_fits(columns, rows)) {
        if (notice_size_ != std::pair{columns, rows}) {
            write_out(size_notice(columns, rows));
            notice_size_ = std::pair{columns, rows};
            writer_.forget();
        }
        return;
    }
    notice_size_.reset();
    if (!cells_) return;
    write_out(writer_.update(*cells_, columns, rows, unwritten_rows_));
    unwritten_rows_.reset();
}

std::vector<InputEvent> TerminalBackend::read_input() {
    char bytes[4096];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
        auto events = decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), MonotonicClock::now());
        if (notice_size_) {
            // Nothing of the lesson shows: Ctrl+C does what the notice says,
            // without a second press at an unseen teacher's menu.
            for (InputEvent& event : events) {
                if (event.kind == InputEvent::Kind::leave) event = ending_event;
            }
        }
        if (decoder_.take_redraw_request()) {
            writer_.forget();
            notice_size_.reset();
            show();
        }
        return events;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: ask to leave, and stop listening to it.
        input_closed_ = true;
        return {ending_event};
    }
    return {};
}

void TerminalBackend::wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext&,
                                     InputSink& sink) {
    if (input_closed_ && !deadline) {
        // Nobody can type any more: every wait for a key is a request to
        // leave, so the lesson stops, the scores are saved and the program
        // ends at the teacher's menu instead of waiting there for ever.
        sink.take(ending_event);
        return;
    }
    bool delivered = false;
    const auto deliver = [&](const std::vector<InputEvent>& events) {
        for (const InputEvent& event : events) sink.take(event);
        delivered = delivered || !events.empty();
    };
    for (;;) {
        const auto now = MonotonicClock::now();
        deliver(decoder_.elapse(now));

        // Once something was handed over, or the deadline has passed, only
        // look; otherwise sleep until input, the deadline, or the end of a
        // pending Esc's quiet gap.
        const bool look_only = delivered || (deadline && *deadline <= now);
        std::optional<MonotonicClock::time_point> wake = deadline;
        if (const auto gap_end = decoder_.deadline(); gap_end && (!wake || *gap_end < *wake)) wake = gap_end;
        timespec timeout{};
        if (!look_only && wake) timeout = as_timespec(std::max(*wake - now, MonotonicClock::duration::zero()));

        pollfd fds[2] = {{input_closed_ ? -1 : STDIN_FILENO, POLLIN, 0}, {session_->resize_fd(), POLLIN, 0}};
        const int ready = ::ppoll(fds, 2, look_only || wake ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR) return;

        bool read_some = false;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            session_->take_resize_notices();
            show();
            if ((session_->hung_up() || session_->terminated()) && !input_closed_) {
                input_closed_ = true;  // as if the terminal had gone
                deliver({ending_event});
            }
        }
        if (ready > 0 && (fds[0].revents & POLLNVAL) && !input_closed_) {
            // Standard input is no longer open: a hang-up, or ppoll would
            // say so at once for ever.
            input_closed_ = true;
            deliver({ending_event});
        } else if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            deliver(read_input());
            read_some = true;
        }
        if (look_only && !read_some) return;
    }
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "the terminal back-end needs standard input and output to be a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    const std::string_view name = term ? term : "";
    const TerminalAbilities abilities = terminal_abilities(name, load_terminfo(name));
    if (!abilities.addresses_cursor) {
        error = "this terminal (TERM=" + std::string(name) + ") cannot place its cursor, and the lesson needs that";
        return nullptr;
    }
    auto session = TerminalSession::open(error);
    if (!session) return nullptr;
    return std::make_unique<TerminalBackend>(
        std::move(session), choose_glyph_set(std::getenv("KORVELA_GLYPHS"), name, environment_takes_utf8()), abilities);
}

}  // namespace korvela
