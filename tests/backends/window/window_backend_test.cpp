// The window back-end as the console sees it: events in, input out, on
// SDL's dummy video driver with events pushed into SDL's queue.

#include "backends/window/window_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/window/window_layout.h"

namespace korvela {
namespace {

using namespace std::chrono_literals;

// Drives the window back-end through its public interface with SDL's dummy video driver. The push_
// helpers put events into SDL's queue, wait_for_input() takes them out and hands the resulting
// input to a Collected sink, and the tests compare the sink's strings in order. Picture tests read
// the renderer back, and the bell test reads the samples that SDL's disk audio driver wrote. The
// fixture opens a back-end before each test, and open() replaces it when a test needs another
// audio driver.
struct Collected final : InputSink {
    std::vector<std::string> events;
    void take(const InputEvent& e) override {
        switch (e.kind) {
            case InputEvent::Kind::character: events.push_back("char " + std::to_string(e.character)); break;
            case InputEvent::Kind::key: events.push_back("key " + std::to_string(e.scan_code)); break;
            case InputEvent::Kind::stop_key: events.push_back("stop"); break;
            case InputEvent::Kind::leave: events.push_back("leave"); break;
        }
    }
};

using Events = std::vector<std::string>;

// Builds the key-down SDL would queue. The physical scancode is looked up from the keycode, so the
// two agree under the current layout. SDL_PushEvent copies the event, so a local one will do.
void push_key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void push_text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The copy is limited to one byte less than the field, and strncpy fills what a short text
    // leaves over with zeros.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void push_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

class WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override { open("dummy"); }
    void TearDown() override {
        // The pointer is null when opening failed or when the test has already let the back-end
        // go, as the bell test does.
        if (backend) backend->restore_display();
    }

    // May be called again within a test. The old object is destroyed only when the new one is
    // assigned, after the new back-end has been made, so restore_display() must come first. The
    // driver variables are set before the back-end is made because SDL reads them when it starts
    // video and audio.
    void open(const char* audio_driver) {
        if (backend) backend->restore_display();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", audio_driver, 1);
        std::string error;
        backend = make_window_backend(display_target(nullptr, nullptr, std::getenv("SDL_VIDEODRIVER")),
                                      WindowOptions{.fullscreen = false, .whole_scale = true}, error);
        ASSERT_NE(backend, nullptr) << error;
    }

    // What one look at the queue hands over: everything queued so far.
    Events look() {
        Collected sink;
        // The deadline is the present moment, so the call collects what is queued and does not
        // wait for more.
        backend->wait_for_input(MonotonicClock::now(), {WaitContext::Reason::poll}, sink);
        return sink.events;
    }

    std::unique_ptr<Backend> backend;
};

TEST_F(WindowBackendTest, APrintableKeyIsReportedOnceFromItsTextInput) {
    push_key(SDLK_s, KMOD_LSHIFT);
    push_text("S");
    push_key(SDLK_a);
    push_text("a");
    // Four events give two characters: the key-downs of S and A yield nothing, and the capital
    // comes from the text, not from the Shift modifier.
    EXPECT_EQ(look(), (Events{"char 83", "char 97"}));
}

TEST_F(WindowBackendTest, TypedTextHonoursEveryCodePoint) {
    push_text("\xC3\xA9x");  // e acute, then x
    EXPECT_EQ(look(), (Events{"char 233", "char 120"}));
}

TEST_F(WindowBackendTest, NamedKeysAndTheStopKeyComeFromKeyDownEvents) {
    push_key(SDLK_RETURN);
    push_key(SDLK_BACKSPACE);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_TAB);
    push_key(SDLK_UP);
    push_key(SDLK_F10, KMOD_LCTRL);
    EXPECT_EQ(look(), (Events{"char 13", "char 8", "char 27", "char 9", "key 72", "stop"}));
}

TEST_F(WindowBackendTest, KeyRepeatGivesRepeatedKeys) {
    push_key(SDLK_DOWN);
    push_key(SDLK_DOWN, KMOD_NONE, true);
    push_key(SDLK_DOWN, KMOD_NONE, true);
    // A repeat counts like a first press, so a held arrow key keeps steering.
    EXPECT_EQ(look(), (Events{"key 80", "key 80", "key 80"}));
}

TEST_F(WindowBackendTest, FullScreenKeysAreNotReported) {
    push_key(SDLK_F11);
    push_key(SDLK_RETURN, KMOD_LALT);
    push_key(SDLK_RETURN, KMOD_LALT);  // and back
    push_key(SDLK_F11);
    push_key(SDLK_F1);
    // F1 is queued last to show that the events after the toggles are still read. The four toggles
    // cancel out in pairs.
    EXPECT_EQ(look(), (Events{"key 59"}));
}

TEST_F(WindowBackendTest, ClosingTheWindowIsOneRequestToLeave) {
    // What SDL queues when the window's close button is pressed.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    // SDL follows the close of the last window with SDL_QUIT, so both events are queued here and
    // must still add up to a single "leave".
    push_type(SDL_QUIT);
    EXPECT_EQ(look(), (Events{"leave"}));
}

TEST_F(WindowBackendTest, CtrlCInTheTerminalIsARequestToLeaveNotTheEnd) {
    std::raise(SIGINT);  // without our handler this would end the test program
    EXPECT_EQ(look(), (Events{"leave"}));
    // The second look shows that the request was used up by the first and is not reported again.
    EXPECT_EQ(look(), Events{});
}

TEST_F(WindowBackendTest, AWaitWithoutDeadlineWakesForASignal) {
    // The handler runs on the thread that raises the signal, not on the one that waits, so the
    // wait has to notice the request by itself. The 50 ms give it time to be blocking first. If it
    // never woke, the test would hang, as there is no deadline.
    std::thread later([] {
        std::this_thread::sleep_for(50ms);
        std::raise(SIGINT);
    });
    Collected sink;
    backend->wait_for_input(std::nullopt, {WaitContext::Reason::key}, sink);
    later.join();
    EXPECT_EQ(sink.events, (Events{"leave"}));
}

TEST_F(WindowBackendTest, AWaitWithoutDeadlineLastsUntilAnEventThatIsInput) {
    std::thread later([] {
        std::this_thread::sleep_for(30ms);
        push_key(SDLK_F11);  // handled by the window: the wait goes on
        std::this_thread::sleep_for(30ms);
        push_text("Z");
    });
    Collected sink;
    backend->wait_for_input(std::nullopt, {WaitContext::Reason::key}, sink);
    later.join();
    // F11 comes after about 30 ms and the text after about 60. A wait that ended at F11 would
    // leave the sink empty.
    EXPECT_EQ(sink.events, (Events{"char 90"}));
}

TEST_F(WindowBackendTest, AWaitWithADeadlineEndsThereWhenNothingComes) {
    const auto deadline = MonotonicClock::now() + 120ms;
    Collected sink;
    backend->wait_for_input(deadline, {WaitContext::Reason::pause, 3000}, sink);
    // Only an early return counts as wrong; a busy machine may wake the thread late, so there is
    // no upper limit.
    EXPECT_GE(MonotonicClock::now(), deadline);
    EXPECT_TRUE(sink.events.empty());
}

// The colour the window shows for screen pixel (x, y), read back from the
// renderer of the back-end's window (the dummy driver's renderer keeps what
// it last presented).
int shown_pixel(int x, int y) {
    SDL_Window* window = nullptr;
    // The window is found by trying SDL's window numbers in turn, which start at 1.
    for (Uint32 id = 1; id < 100 && !window; ++id) window = SDL_GetWindowFromID(id);
    if (!window) return -1;
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    const WindowLayout where = layout_for_window(width, height, true);  // the fixture's whole numbers
    // A screen pixel is where.whole device pixels wide and twice as high, hence the 2 for y only.
    // With whole 1 and no offset, pixel (10, 20) is read at (10, 40).
    const SDL_Rect one{where.x + x * where.whole, where.y + 2 * y * where.whole, 1, 1};
    Uint32 argb = 0;
    if (SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4) != 0) return -1;
    // The mask drops alpha. A colour that is neither black nor white gives -1, which matches no
    // expected value.
    return (argb & 0xFFFFFF) == 0xFFFFFF ? 1 : (argb & 0xFFFFFF) == 0 ? 0 : -1;
}

TEST_F(WindowBackendTest, TheLastScreenPresentedIsShownWhileTheProgramWaits) {
    Screen screen;
    screen.set_pixel(10, 20, 1);
    backend->present(screen);
    // Presented again at once: within one display refresh, so it may be
    // held back, but never lost.
    screen.set_pixel(10, 20, 0);
    screen.set_pixel(30, 40, 1);
    backend->present(screen);
    Collected sink;
    // 100 ms is several refreshes even at 60 Hz, so a held frame falls due within the wait. Had
    // only the first screen been shown, (10, 20) would still be lit.
    backend->wait_for_input(MonotonicClock::now() + 100ms, {WaitContext::Reason::pause, 2500}, sink);
    EXPECT_EQ(shown_pixel(10, 20), 0);
    EXPECT_EQ(shown_pixel(30, 40), 1);
    EXPECT_EQ(shown_pixel(31, 40), 0);
}

TEST_F(WindowBackendTest, TheBellPlaysItsWholeToneBeforeDrainReturns) {
    // The process number keeps test programs running side by side from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() / ("korvela_bell_" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    open("disk");
    backend->queue_tone(800, 250ms);
    backend->drain_tones();
    backend->restore_display();  // closes the device, so the file is complete
    backend.reset();

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    int edges = 0;
    std::int16_t previous = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, &bytes[i], 2);
        // The silence before the tone is zero, not negative, so the step from it into the first
        // high half is not counted.
        if (previous < 0 && sample > 0) ++edges;
        previous = sample;
    }
    // 800 Hz for a quarter of a second: 200 periods, 199 rising edges
    // after the first.
    EXPECT_EQ(edges, 199);
}

TEST_F(WindowBackendTest, WithNoSoundDeviceTheBellIsSilentAndNothingFails) {
    open("no_such_driver");
    // The video driver is still the dummy one, so the window opens and only sound is missing. Both
    // tone calls must return, and input must still arrive afterwards.
    backend->queue_tone(800, 250ms);
    backend->drain_tones();
    push_text("A");
    EXPECT_EQ(look(), (Events{"char 65"}));
}

TEST(WindowBackendFactory, GivesAOneLineReasonWhenNoWindowCanBeOpened) {
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    std::string error;
    EXPECT_EQ(
        make_window_backend(display_target(nullptr, nullptr, std::getenv("SDL_VIDEODRIVER")), WindowOptions{}, error),
        nullptr);
    EXPECT_FALSE(error.empty());
    // The reason must fit on one line, so even a trailing newline fails.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace korvela
