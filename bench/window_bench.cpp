// Figures for the window back-end, measured on the built program in a
// private Xvfb, side by side with a bare SDL2 program (bare_sdl_window,
// built beside this bench) that opens a window of the same size and clears
// it:
//   - start-up: from launching korvela to the first frame that shows the
//     title screen; for the bare program, to its cleared window;
//   - waiting: processor time and wake-ups (voluntary context switches of
//     all threads) over 20 s on the title screen, both waiting at once;
//   - key to frame: from a key event reaching the window to the frame that
//     shows its effect (budget: under one display frame); the bare program
//     clears its window to the other colour for every key.
//
// How a presented frame is seen from outside: the bench is a small X client
// of its own, speaking the X protocol over the server's local socket.  It
// sends key events to the window (SendEvent, as xdotool --window does) and
// polls the window's pixels with GetImage on the few device pixels of one
// text cell.  GetImage returns what the X server holds for the window, which
// is what a presented frame has put there and nothing earlier; a round trip
// for one cell takes well under a millisecond, so the polling adds little
// to what is measured.  Screenshot tools would cost tens of milliseconds
// each, more than the frame being measured.
//
// usage: window_bench path/to/korvela [path/to/bare_sdl_window]

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pty_child.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- a child process ------------------------------------------------------

// Standard streams go to /dev/null; other descriptors without close-on-exec
// are inherited.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<std::string> env_strings = extra_env;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_strings = args;
    std::vector<char*> argv;
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

void stop(pid_t pid, int signal_number) {
    if (pid <= 0) return;
    kill(pid, signal_number);
    waitpid(pid, nullptr, 0);
}

// ---- a minimal X client ----------------------------------------------------

class XClient {
public:
    bool connect_to(int display) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", display);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        // Little-endian, protocol 11.0, no authorisation (a private Xvfb).
        const std::uint8_t setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (!send_all(setup, sizeof setup)) return false;
        std::vector<std::uint8_t> head(8);
        if (!read_all(head.data(), head.size()) || head[0] != 1) return false;
        std::vector<std::uint8_t> rest(std::size_t{u16(head, 6)} * 4);
        if (!read_all(rest.data(), rest.size())) return false;
        const std::size_t vendor_length = u16(rest, 16);
        const std::size_t formats = rest[21];
        min_keycode_ = rest[26];
        max_keycode_ = rest[27];
        const std::size_t screen = 32 + (vendor_length + 3) / 4 * 4 + formats * 8;
        root_ = u32(rest, screen);
        return true;
    }

    ~XClient() {
        if (fd_ >= 0) close(fd_);
    }

    // The viewable top-level window whose WM_NAME is name.
    std::optional<std::uint32_t> find_window(const std::string& name) {
        const auto tree = request({15, 0, 2, 0}, root_);
        if (!tree) return std::nullopt;
        const std::size_t count = u16(*tree, 16);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t window = u32(*tree, 32 + 4 * i);
            const auto attributes = request({3, 0, 2, 0}, window);
            if (!attributes || (*attributes)[26] != 2) continue;  // not viewable
            std::vector<std::uint8_t> get_property = {20, 0, 6, 0};
            put32(get_property, window);
            put32(get_property, 39);  // WM_NAME
            put32(get_property, 0);   // any type
            put32(get_property, 0);
            put32(get_property, 64);
            const auto property = request_raw(get_property);
            if (!property) continue;
            const std::size_t length = u32(*property, 16);
            if (property->size() >= 32 + length &&
                std::string(property->begin() + 32, property->begin() + 32 + static_cast<long>(length)) == name) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The pixels of a rectangle of the window, 0x00RRGGBB each; nothing
    // while the window cannot be read.
    std::optional<std::vector<std::uint32_t>> pixels(std::uint32_t window, int x, int y, int width, int height) {
        std::vector<std::uint8_t> get_image = {73, 2, 5, 0};  // ZPixmap
        put32(get_image, window);
        put16(get_image, x);
        put16(get_image, y);
        put16(get_image, width);
        put16(get_image, height);
        put32(get_image, 0xFFFFFFFF);
        const auto reply = request_raw(get_image);
        if (!reply || reply->size() < 32 + std::size_t(width * height) * 4) return std::nullopt;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = u32(*reply, 32 + 4 * i) & 0xFFFFFF;
        return out;
    }

    // The window's inner size.
    std::optional<std::pair<int, int>> size_of(std::uint32_t window) {
        const auto reply = request({14, 0, 2, 0}, window);  // GetGeometry
        if (!reply) return std::nullopt;
        return std::pair<int, int>{u16(*reply, 16), u16(*reply, 18)};
    }

    std::optional<std::uint8_t> keycode_for(std::uint32_t keysym) {
        std::vector<std::uint8_t> get_mapping = {
            101, 0, 2, 0, min_keycode_, static_cast<std::uint8_t>(max_keycode_ - min_keycode_ + 1), 0, 0};
        const auto reply = request_raw(get_mapping);
        if (!reply) return std::nullopt;
        const std::size_t per_keycode = (*reply)[1];
        for (std::size_t k = 0; k + min_keycode_ <= max_keycode_; ++k) {
            if (u32(*reply, 32 + 4 * k * per_keycode) == keysym) return static_cast<std::uint8_t>(min_keycode_ + k);
        }
        return std::nullopt;
    }

    // A key press and release sent to the window, with modifier state
    // (1 = Shift).  Returns once the server has them.
    void send_key(std::uint32_t window, std::uint8_t keycode, std::uint16_t state) {
        for (const std::uint8_t type : {std::uint8_t{2}, std::uint8_t{3}}) {  // KeyPress, KeyRelease
            std::vector<std::uint8_t> send_event = {25, 0, 11, 0};
            put32(send_event, window);
            put32(send_event, type == 2 ? 1u : 2u);  // KeyPressMask, KeyReleaseMask
            std::vector<std::uint8_t> event = {type, keycode, 0, 0};
            put32(event, 0);  // time: CurrentTime
            put32(event, root_);
            put32(event, window);
            put32(event, 0);                              // child
            for (int i = 0; i < 4; ++i) put16(event, 1);  // root x, y, event x, y
            put16(event, state);
            event.push_back(1);  // same screen
            event.push_back(0);
            send_event.insert(send_event.end(), event.begin(), event.end());
            send_all(send_event.data(), send_event.size());
        }
        request({43, 0, 1, 0}, std::nullopt);  // GetInputFocus: a round trip, so both are in
    }

private:
    static std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
    }
    static std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    }
    static void put16(std::vector<std::uint8_t>& b, int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    }
    static void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i) & 0xFF));
    }

    bool send_all(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = write(fd_, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool read_all(std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = read(fd_, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<std::vector<std::uint8_t>> request(std::vector<std::uint8_t> head,
                                                     std::optional<std::uint32_t> window) {
        if (window) put32(head, *window);
        return request_raw(head);
    }

    // Sends a request that has a reply and reads it; nothing on an X error.
    std::optional<std::vector<std::uint8_t>> request_raw(const std::vector<std::uint8_t>& bytes) {
        if (!send_all(bytes.data(), bytes.size())) return std::nullopt;
        for (;;) {
            std::vector<std::uint8_t> reply(32);
            if (!read_all(reply.data(), reply.size())) return std::nullopt;
            if (reply[0] == 0) return std::nullopt;  // an error
            if (reply[0] != 1) continue;             // an event: none asked for, skip
            reply.resize(32 + std::size_t{u32(reply, 4)} * 4);
            if (!read_all(reply.data() + 32, reply.size() - 32)) return std::nullopt;
            return reply;
        }
    }

    int fd_ = -1;
    std::uint32_t root_ = 0;
    std::uint8_t min_keycode_ = 8;
    std::uint8_t max_keycode_ = 255;
};

// ---- what the window shows --------------------------------------------------

// The screen fills the window at its 640x400 shape, centred; a text cell
// is 8x8 screen pixels.  Only the device pixels wholly inside a cell are
// read, so that an edge blended with the next cell never counts.
struct Picture {
    int x = 0, y = 0, width = 1280, height = 800;
};

Picture picture_in(int width, int height) {
    Picture p;
    if (width * 400 <= height * 640) {
        p.width = width;
        p.height = (width * 400 + 320) / 640;
    } else {
        p.width = (height * 640 + 200) / 400;
        p.height = height;
    }
    p.x = (width - p.width) / 2;
    p.y = (height - p.height) / 2;
    return p;
}

Picture picture;  // of the window being measured

enum class CellLook { unreadable, blank, glyph, full };

CellLook look_at(XClient& x, std::uint32_t window, int row, int column) {
    const auto edge = [](int cells, int size, int count) { return (cells * size + count - 1) / count; };
    const int left = picture.x + edge(column - 1, picture.width, 80);
    const int right = picture.x + column * picture.width / 80;
    const int top = picture.y + edge(row - 1, picture.height, 25);
    const int bottom = picture.y + row * picture.height / 25;
    const auto cell = x.pixels(window, left, top, right - left, bottom - top);
    if (!cell) return CellLook::unreadable;
    const auto lit =
        static_cast<std::size_t>(std::count_if(cell->begin(), cell->end(), [](std::uint32_t p) { return p != 0; }));
    if (lit == 0) return CellLook::blank;
    return lit == cell->size() ? CellLook::full : CellLook::glyph;
}

// Polls until the cell looks as wanted; the moment it did, or nothing
// after the time limit.
std::optional<Clock::time_point> wait_for_cell(XClient& x, std::uint32_t window, int row, int column, CellLook want,
                                               Clock::duration limit = 5s) {
    const auto give_up = Clock::now() + limit;
    while (Clock::now() < give_up) {
        if (look_at(x, window, row, column) == want) return Clock::now();
        std::this_thread::sleep_for(200us);
    }
    return std::nullopt;
}

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {};
    return {values.front(), values[values.size() / 2], values.back()};
}

struct Xvfb {
    pid_t pid = -1;
    int display = -1;
};

Xvfb start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end is Xvfb's
    Xvfb x;
    x.pid = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"},
        {});
    close(fds[1]);
    std::string number;
    char ch = 0;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (x.pid > 0 && !number.empty()) x.display = std::stoi(number);
    return x;
}

struct Lesson {
    pid_t pid = -1;
    std::uint32_t window = 0;
    Clock::time_point launched;
};

// Launches a program and waits for its window.
std::optional<Lesson> launch(const std::vector<std::string>& argv, const std::string& title, int display, XClient& x) {
    Lesson lesson;
    lesson.launched = Clock::now();
    lesson.pid = spawn(argv, {"DISPLAY=:" + std::to_string(display), "SDL_AUDIODRIVER=dummy"});
    if (lesson.pid <= 0) return std::nullopt;
    const auto give_up = Clock::now() + 10s;
    while (Clock::now() < give_up) {
        if (const auto window = x.find_window(title)) {
            lesson.window = *window;
            return lesson;
        }
        std::this_thread::sleep_for(500us);
    }
    stop(lesson.pid, SIGKILL);
    return std::nullopt;
}

void measure_picture(XClient& x, std::uint32_t window) {
    if (const auto size = x.size_of(window)) picture = picture_in(size->first, size->second);
}

std::optional<Lesson> launch(const std::string& korvela, int display, XClient& x) {
    return launch({korvela, "--window"}, "KORVELA", display, x);
}

// The first letter of "KORVELA" on the title screen, row 5 column 27.
constexpr int title_row = 5;
constexpr int title_column = 27;

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Processor time and wake-ups over a wait, for each process at once.
void measure_waiting(const std::vector<std::pair<std::string, pid_t>>& programs, std::chrono::seconds length) {
    std::vector<std::optional<pty_bench::TaskCounters>> before;
    for (const auto& [name, pid] : programs) before.push_back(pty_bench::task_counters(pid));
    const auto from = Clock::now();
    std::this_thread::sleep_for(length);
    const double seconds = ms_between(from, Clock::now()) / 1000.0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const auto after = pty_bench::task_counters(programs[i].second);
        if (!before[i] || !after) continue;
        const double cpu = after->cpu_seconds - before[i]->cpu_seconds;
        std::printf(
            "waiting %4.1f s, %-8s  CPU %7.3f ms (%.4f%% of one core), wake-ups %lld, involuntary switches %lld\n",
            seconds, programs[i].first.c_str(), cpu * 1000, 100 * cpu / seconds,
            after->voluntary_switches - before[i]->voluntary_switches,
            after->involuntary_switches - before[i]->involuntary_switches);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/korvela [path/to/bare_sdl_window]\n", argv[0]);
        return 2;
    }
    const std::string korvela = argv[1];
    const std::string bare = argc > 2 ? std::string(argv[2])
                                      : (std::filesystem::absolute(argv[0]).parent_path() / "bare_sdl_window").string();
    const bool have_bare = access(bare.c_str(), X_OK) == 0;
    if (!have_bare) std::printf("no bare SDL2 program at %s: korvela alone\n", bare.c_str());
    const Xvfb xvfb = start_xvfb();
    if (xvfb.display < 0) {
        std::fprintf(stderr, "window_bench: could not start Xvfb\n");
        stop(xvfb.pid, SIGTERM);
        return 1;
    }
    XClient x;
    if (!x.connect_to(xvfb.display)) {
        std::fprintf(stderr, "window_bench: could not talk to Xvfb on :%d\n", xvfb.display);
        stop(xvfb.pid, SIGTERM);
        return 1;
    }
    std::printf("korvela window back-end, Xvfb :%d (1920x1080)\n", xvfb.display);

    // The bare window opens at the size korvela's window takes.
    std::vector<std::string> bare_argv{bare};
    if (const auto first = launch(korvela, xvfb.display, x)) {
        std::this_thread::sleep_for(300ms);
        if (const auto size = x.size_of(first->window)) {
            bare_argv.push_back(std::to_string(size->first));
            bare_argv.push_back(std::to_string(size->second));
        }
        stop(first->pid, SIGKILL);
    }

    // Start-up, korvela and the bare program taking turns in a random order.
    std::vector<double> window_ms;
    std::vector<double> title_ms;
    std::vector<double> bare_window_ms;
    std::vector<double> bare_frame_ms;
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 15; ++run) {
        std::vector<bool> order{true, false};
        if (!have_bare) order.pop_back();
        std::shuffle(order.begin(), order.end(), random);
        for (const bool ours : order) {
            const auto started = ours ? launch(korvela, xvfb.display, x) : launch(bare_argv, "BARE", xvfb.display, x);
            if (!started) continue;
            (ours ? window_ms : bare_window_ms).push_back(ms_between(started->launched, Clock::now()));
            measure_picture(x, started->window);
            const auto shown = ours ? wait_for_cell(x, started->window, title_row, title_column, CellLook::glyph)
                                    : wait_for_cell(x, started->window, title_row, title_column, CellLook::full);
            if (shown) (ours ? title_ms : bare_frame_ms).push_back(ms_between(started->launched, *shown));
            stop(started->pid, SIGKILL);
        }
    }
    const Figures window_up = summarise(window_ms);
    const Figures title_up = summarise(title_ms);
    std::printf("start-up to a visible window      min %7.1f  median %7.1f  max %7.1f ms  (%zu runs)\n", window_up.min,
                window_up.median, window_up.max, window_ms.size());
    std::printf("start-up to the title frame       min %7.1f  median %7.1f  max %7.1f ms  (%zu runs)\n", title_up.min,
                title_up.median, title_up.max, title_ms.size());
    if (have_bare) {
        const Figures bare_up = summarise(bare_window_ms);
        const Figures bare_frame = summarise(bare_frame_ms);
        std::printf("bare SDL2: to a visible window    min %7.1f  median %7.1f  max %7.1f ms  (%zu runs)\n",
                    bare_up.min, bare_up.median, bare_up.max, bare_window_ms.size());
        std::printf("bare SDL2: to its cleared frame   min %7.1f  median %7.1f  max %7.1f ms  (%zu runs)\n",
                    bare_frame.min, bare_frame.median, bare_frame.max, bare_frame_ms.size());
        std::printf("start-up to the first frame, korvela / bare: %.2fx  (budget 1.2x)\n",
                    ratio(title_up.median, bare_frame.median));
    }

    const auto lesson = launch(korvela, xvfb.display, x);
    if (lesson) {
        std::this_thread::sleep_for(300ms);  // the window takes its size as it opens
        measure_picture(x, lesson->window);
        if (const auto size = x.size_of(lesson->window)) {
            std::printf("window %dx%d, the screen %dx%d in it\n", size->first, size->second, picture.width,
                        picture.height);
        }
    }
    if (!lesson || !wait_for_cell(x, lesson->window, title_row, title_column, CellLook::glyph)) {
        std::fprintf(stderr, "window_bench: the title screen did not appear\n");
        if (lesson) stop(lesson->pid, SIGKILL);
        stop(xvfb.pid, SIGTERM);
        return 1;
    }

    // Waiting on the title screen, the bare program waiting beside it.
    std::optional<Lesson> bare_window;
    if (have_bare) {
        bare_window = launch(bare_argv, "BARE", xvfb.display, x);
        if (bare_window) wait_for_cell(x, bare_window->window, title_row, title_column, CellLook::full);
    }
    std::this_thread::sleep_for(500ms);  // let start-up work finish
    std::vector<std::pair<std::string, pid_t>> waiting{{"korvela", lesson->pid}};
    if (bare_window) waiting.emplace_back("bare", bare_window->pid);
    measure_waiting(waiting, 20s);
    if (bare_window) stop(bare_window->pid, SIGKILL);
    std::this_thread::sleep_for(200ms);  // korvela's window is seen again

    // Key to frame: Shift+S leaves the title for the sign-in screen, whose
    // first row of text is row 10 from column 2; then letters typed at the
    // login prompt each appear in the cell after "? " on row 13.
    const auto key_s = x.keycode_for('s');
    const auto key_a = x.keycode_for('a');
    const double frame_ms = 1000.0 / 60;  // Xvfb has no refresh of its own; SDL assumes 60 Hz
    Figures typed{};
    if (key_s && key_a) {
        const auto sent = Clock::now();
        x.send_key(lesson->window, *key_s, 1);
        if (const auto shown = wait_for_cell(x, lesson->window, 10, 2, CellLook::glyph)) {
            std::printf("key to frame, S to the sign-in     %7.2f ms  (budget one frame, %.1f ms)\n",
                        ms_between(sent, *shown), frame_ms);
        }
        wait_for_cell(x, lesson->window, 13, 3, CellLook::full);  // the line entry's mark is up
        std::vector<double> typed_ms;
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(30ms);  // a fast typist: one key every two frames or so
            const auto typed_at = Clock::now();
            x.send_key(lesson->window, *key_a, 0);
            const auto echoed = wait_for_cell(x, lesson->window, 13, 3 + i, CellLook::glyph);
            if (!echoed) break;
            typed_ms.push_back(ms_between(typed_at, *echoed));
        }
        typed = summarise(typed_ms);
        std::printf("key to frame, a typed letter       min %7.2f  median %7.2f  max %7.2f ms  (%zu keys)\n", typed.min,
                    typed.median, typed.max, typed_ms.size());
    } else {
        std::printf("key to frame: no keycode for s or a in the server's keymap\n");
    }
    stop(lesson->pid, SIGKILL);

    if (have_bare && key_a) {
        const auto plain = launch(bare_argv, "BARE", xvfb.display, x);
        if (plain) measure_picture(x, plain->window);
        if (plain && wait_for_cell(x, plain->window, title_row, title_column, CellLook::full)) {
            std::vector<double> cleared_ms;
            for (int i = 0; i < 40; ++i) {
                std::this_thread::sleep_for(30ms);
                const auto typed_at = Clock::now();
                x.send_key(plain->window, *key_a, 0);
                const auto shown = wait_for_cell(x, plain->window, title_row, title_column,
                                                 i % 2 == 0 ? CellLook::blank : CellLook::full);
                if (!shown) break;
                cleared_ms.push_back(ms_between(typed_at, *shown));
            }
            const Figures cleared = summarise(cleared_ms);
            std::printf("bare SDL2: key to a cleared frame  min %7.2f  median %7.2f  max %7.2f ms  (%zu keys)\n",
                        cleared.min, cleared.median, cleared.max, cleared_ms.size());
            std::printf("key to frame, korvela / bare: %.2fx  (budget 1.5x)\n", ratio(typed.median, cleared.median));
        }
        if (plain) stop(plain->pid, SIGKILL);
    }

    stop(xvfb.pid, SIGTERM);
    return 0;
}
