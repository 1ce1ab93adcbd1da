#!/usr/bin/python3
"""The lesson in a real X server: korvela runs in its own Xvfb, keys come from
xdotool, and what the window shows is read back from screenshots, pixel by
pixel, and as text through the program's own font.

usage: test_window.py path/to/korvela
"""

import contextlib
import ctypes
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

KORVELA = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else None
FONT_SOURCE = Path(__file__).resolve().parents[2] / "src" / "console" / "font.cpp"
SCREEN_W, SCREEN_H = 640, 200
XVFB_SIZE = (1920, 1200)
TIMEOUT = 60.0  # a deadline only for a failure: CI may have two cores busy with other work
LIT = bytes(1 if v > 127 else 0 for v in range(256))  # a colour byte as lit (1) or dark (0)


# ---- the font: the glyph sheet parsed from the program's source -----------

def load_glyphs():
    """Maps each glyph's 8 rows (as a tuple of bytes 0..255) to its character."""
    lines = re.findall(r'^\s*"([.X ]{71})",?\s*$', FONT_SOURCE.read_text(), re.M)
    if len(lines) != 96:
        raise RuntimeError(f"expected 96 glyph sheet lines in {FONT_SOURCE}, found {len(lines)}")
    glyphs = {}
    for band in range(12):
        for i in range(8):
            rows = tuple(int(lines[band * 8 + r][i * 9:i * 9 + 8].replace("X", "1").replace(".", "0"), 2)
                         for r in range(8))
            index = band * 8 + i
            if index < 95:  # the last one is the fallback glyph
                glyphs.setdefault(rows, chr(32 + index))
    glyphs[tuple([0xFF] * 8)] = "\u2588"  # the line entry's mark over a blank cell
    return glyphs


GLYPHS = load_glyphs()


# ---- screenshots ----------------------------------------------------------

class Shot:
    """One screenshot of the window, RGB, and the 640x200 screen read from it."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        # The largest whole scale with 640s by 400s fitting, centred.
        self.scale = max(1, min(width // SCREEN_W, height // (2 * SCREEN_H)))
        self.left = (width - SCREEN_W * self.scale) // 2
        self.top = (height - 2 * SCREEN_H * self.scale) // 2
        s = self.scale
        self.screen = []
        for y in range(SCREEN_H):
            # The red byte at the centre of each screen pixel's block.
            dy = self.top + y * 2 * s + s
            start = (dy * width + self.left + s // 2) * 3
            self.screen.append(self.rgb[start:start + SCREEN_W * s * 3:s * 3].translate(LIT))

    def pixel(self, x, y):
        return self.screen[y][x]

    def cell_text(self, row, column):
        y0, x0 = (row - 1) * 8, (column - 1) * 8
        bits = tuple(int("".join(str(self.screen[y0 + r][x0 + c]) for c in range(8)), 2) for r in range(8))
        return GLYPHS.get(bits, "#")

    def row(self, row):
        """Row 1..25 as text, trailing blanks removed; '#' for a cell that is no glyph."""
        return "".join(self.cell_text(row, c) for c in range(1, 81)).rstrip()

    def text(self):
        return "\n".join(self.row(r) for r in range(1, 26))

    def exact_mismatch(self):
        """None when every device pixel is exactly its screen pixel's colour
        (white or black, no blur) and everything around the screen is black;
        otherwise where it first differs."""
        s, w = self.scale, self.width
        white, black = b"\xff\xff\xff", b"\x00\x00\x00"
        blank_row = black * w
        for dy in range(self.height):
            y = dy - self.top
            got = self.rgb[dy * w * 3:(dy + 1) * w * 3]
            if 0 <= y < 2 * SCREEN_H * s:
                inner = b"".join((white if p else black) * s for p in self.screen[y // (2 * s)])
                want = black * self.left + inner + black * (w - self.left - SCREEN_W * s)
            else:
                want = blank_row
            if got != want:
                for i in range(0, w * 3, 3):
                    if got[i:i + 3] != want[i:i + 3]:
                        return f"device pixel ({i // 3},{dy}) is {got[i:i + 3].hex()}, expected {want[i:i + 3].hex()}"
        return None


def screenshot(display, window):
    out = subprocess.run(["import", "-silent", "-window", window, "-depth", "8", "ppm:-"], env=display_env(display),
                         capture_output=True, check=True, timeout=TIMEOUT).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", out)
    if not m or m.group(3) != b"255":
        raise RuntimeError("unexpected screenshot format")
    width, height = int(m.group(1)), int(m.group(2))
    return Shot(width, height, out[m.end():m.end() + width * height * 3])


# ---- the X server, the program, the keys ----------------------------------

# No session bus for anything these tests start, on every machine alike:
# where none is named, a program that asks for one (SDL does) may start a
# bus of its own through the X server, whose helper then stays connected and
# keeps the test's server from ever being left by its last client.  An
# address where no bus is makes the ask fail at once, with nothing started.
NO_SESSION_BUS = "unix:path=/nonexistent/korvela-tests-have-no-session-bus"
os.environ["DBUS_SESSION_BUS_ADDRESS"] = NO_SESSION_BUS


def display_env(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env["DBUS_SESSION_BUS_ADDRESS"] = NO_SESSION_BUS
    return env


def start_xvfb(size=None):
    """A private Xvfb on a display number of its own.  The number is drawn at
    random from a wide range, not the lowest free one: a server that another
    test is just stopping gives its number up (its lock file) a moment before
    its sockets, and a server started on that number then is not reached.
    The server is never reset: by default an X server starts afresh when its
    last client leaves, and a program that connects during that moment (the
    next lesson, once the last one has ended) is refused."""
    width, height = size or XVFB_SIZE
    while True:
        number = random.randrange(200, 30000)
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        display = f":{number}"
        xvfb = subprocess.Popen(["Xvfb", display, "-noreset", "-nolisten", "tcp", "-screen", "0", f"{width}x{height}x24"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once a client is answered: a program started before that may
        # find no X server.  A server that ends at once lost the number to
        # another one started at the same moment: draw again.
        give_up = time.monotonic() + TIMEOUT
        while xvfb.poll() is None and subprocess.run(["xdpyinfo"], env=display_env(display), stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > give_up:
                xvfb.kill()
                raise RuntimeError(f"Xvfb on {display} does not answer")
            time.sleep(0.05)
        if xvfb.poll() is None:
            return xvfb, display


class Lesson:
    """One korvela process in the X server, in its own working directory."""

    def __init__(self, display, *args):
        self.display = display
        self.directory = tempfile.TemporaryDirectory(prefix="korvela_window_")
        env = display_env(display)
        env["SDL_AUDIODRIVER"] = "dummy"  # no sound card here; the bell must not fail
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([str(KORVELA), "--window", *args], cwd=self.directory.name, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        # One short look at a time until the deadline: xdotool's search gives
        # up at once on an X error (BadWindow) when a window it looks at goes
        # away meanwhile, as a window manager's and the program's own windows
        # do while it starts, and a look at a busy server may hang.
        give_up = time.monotonic() + TIMEOUT
        while True:
            try:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                        "--name", "KORVELA"], env=env, capture_output=True, text=True, timeout=10)
                ids, said = found.stdout.split(), found.stderr.strip()
            except subprocess.TimeoutExpired:
                ids, said = [], "xdotool search timed out"
            if ids:
                break
            if self.process.poll() is not None or time.monotonic() > give_up:
                self.errors.seek(0)
                said_by_korvela = self.errors.read().decode(errors="replace").strip()
                state = ("korvela had ended with %d, saying %r" % (self.process.returncode, said_by_korvela)
                         if self.process.poll() is not None else "korvela was still running")
                raise AssertionError(f"no window titled KORVELA appeared ({said or 'nothing found'}; {state})")
            time.sleep(0.1)
        self.window = ids[0]

    def shot(self):
        return screenshot(self.display, self.window)

    def wait_for(self, what, condition):
        """Screenshots until condition(shot) holds; fails after a while."""
        give_up = time.monotonic() + TIMEOUT
        while True:
            try:
                shot = self.shot()
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
                # A window being resized or mapped may not be readable for a moment.
                if time.monotonic() > give_up:
                    raise AssertionError(f"timed out waiting for {what}; no screenshot: {error}")
                time.sleep(0.05)
                continue
            if condition(shot):
                return shot
            if time.monotonic() > give_up:
                raise AssertionError(f"timed out waiting for {what}; the screen reads:\n{shot.text()}")
            time.sleep(0.05)

    def wait_for_row(self, row, text, column=1):
        return self.wait_for(f"row {row} to read {text!r} at column {column}",
                             lambda s: s.row(row)[column - 1:column - 1 + len(text)] == text)

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=display_env(self.display), capture_output=True, text=True,
                              timeout=TIMEOUT)
        if done.returncode == 0:
            return
        # A key that ends the program can take the window away between its
        # press and its release (X's BadWindow); what follows checks how
        # korvela ended.  It may take a while to end on a busy machine.
        try:
            self.process.wait(timeout=TIMEOUT)
            return
        except subprocess.TimeoutExpired:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")

    def key(self, *keys):
        self.xdotool("key", "--window", self.window, *keys)

    def type(self, text):
        self.xdotool("type", "--window", self.window, text)

    def move(self, x, y):
        self.xdotool("windowmove", self.window, str(x), str(y))

    def resize(self, width, height):
        self.xdotool("windowsize", self.window, str(width), str(height))

    def wait_exit(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("korvela did not end")

    def said(self):
        """What korvela has written on standard error so far."""
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.errors.seek(0)
        written = self.errors.read().decode(errors="replace").strip()
        if written:
            print(f"korvela wrote on standard error:\n{written}", flush=True)
        self.errors.close()
        self.directory.cleanup()


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_exact(shot, scale, left, top):
    expect((shot.scale, shot.left, shot.top) == (scale, left, top),
           f"a {shot.width}x{shot.height} window should hold scale {scale} at ({left},{top})")
    mismatch = shot.exact_mismatch()
    expect(mismatch is None, f"at {shot.width}x{shot.height}: {mismatch}")


def bar_mismatch(shot, position):
    """None when the highlight bar's outline stands exactly at `position`:
    corners (159, 8p+7) and (479, 8p+15), one pixel wide."""
    top, bottom = 8 * position + 7, 8 * position + 15
    for x in range(159, 480):
        for y in (top, bottom):
            if shot.pixel(x, y) != 1:
                return f"bar pixel ({x},{y}) is dark"
    for y in range(top, bottom + 1):
        for x in (159, 479):
            if shot.pixel(x, y) != 1:
                return f"bar pixel ({x},{y}) is dark"
        if shot.pixel(158, y) or shot.pixel(480, y):
            return f"a pixel just outside the bar at y={y} is lit"
    return None


def expect_bar(shot, position):
    mismatch = bar_mismatch(shot, position)
    expect(mismatch is None, f"the bar at line {position}: {mismatch}")


# ---- the tests ------------------------------------------------------------

def title_is_up(shot):
    return shot.row(18)[19:46] == "PRESS S TO START THE LESSON"


def test_title_screen_is_drawn_exactly(display):
    lesson = Lesson(display)
    try:
        shot = lesson.wait_for("the title screen", title_is_up)
        # No window manager, no borders: the window takes the whole screen,
        # which holds the screen three times over.
        expect((shot.width, shot.height) == XVFB_SIZE, f"the window starts at {shot.width}x{shot.height}")
        expect_exact(shot, 3, 0, 0)

        # The title box: corners (200,25) and (400,65), its outline lit, the
        # pixels just outside it and just inside it dark.
        for x in range(200, 401):
            for y in (25, 65):
                expect(shot.pixel(x, y) == 1, f"box edge pixel ({x},{y}) is dark")
            expect(shot.pixel(x, 24) == 0 and shot.pixel(x, 66) == 0, f"a pixel just outside the box at x={x} is lit")
            if 200 < x < 400:
                expect(shot.pixel(x, 26) == 0 and shot.pixel(x, 64) == 0, f"a pixel just inside the box at x={x} is lit")
        for y in range(25, 66):
            for x in (200, 400):
                expect(shot.pixel(x, y) == 1, f"box edge pixel ({x},{y}) is dark")
            expect(shot.pixel(199, y) == 0 and shot.pixel(401, y) == 0, f"a pixel just outside the box at y={y} is lit")
            if 25 < y < 65:
                expect(shot.pixel(201, y) == 0 and shot.pixel(399, y) == 0, f"a pixel just inside the box at y={y} is lit")

        expect(shot.row(5)[26:33] == "KORVELA", f"row 5 reads {shot.row(5)!r}")
        expect(shot.row(18) == " " * 19 + "PRESS S TO START THE LESSON", f"row 18 reads {shot.row(18)!r}")
        for row in (1, 2, 3, 10, 11, 17, 19, 25):
            expect(shot.row(row) == "", f"row {row} should be empty, reads {shot.row(row)!r}")
    finally:
        lesson.close()


def test_a_student_signs_in_moves_a_line_and_stops_with_f10(display):
    lesson = Lesson(display)
    try:
        lesson.wait_for("the title screen", title_is_up)
        # Lower case is not S: the title stays, so the S after it starts the
        # lesson and is not typed into the login name (checked below).
        lesson.type("sS")
        lesson.wait_for_row(10, "WRITE YOUR LOGIN NAME, PLEASE.", column=2)

        # Shift gives capitals, Backspace takes the last character back, and
        # no key arrives twice.
        lesson.type("Anx")
        lesson.key("BackSpace")
        lesson.type("na")
        shot = lesson.wait_for_row(13, "? Anna")
        expect(shot.row(13) == "? Anna\u2588", f"the typed line reads {shot.row(13)!r}")
        lesson.key("Return")
        lesson.wait_for_row(10, "WRITE YOUR SECTION", column=2)
        lesson.type("OPB")
        lesson.key("Return")

        shot = lesson.wait_for_row(21, "PRESS Z TO CONTINUE.")
        expect(shot.row(1) == "          DIRECTIONS", f"row 1 reads {shot.row(1)!r}")
        expect(shot.row(4) == " PUT THE LINES IN THE CORRECT ORDER.", f"row 4 reads {shot.row(4)!r}")
        lesson.type("Z")
        lesson.wait_for("the directions screen to go", lambda s: "PRESS Z TO CONTINUE." not in s.text())

        # Text 1 from the menu; the bar walks and carries a line.
        lesson.wait_for_row(1, "                    MENU OF TEXTS")
        lesson.type("1")
        lesson.key("Return")
        shot = lesson.wait_for_row(18, "          CHOOSE A LINE")
        expect_bar(shot, 1)
        lesson.type("A")
        expect_bar(lesson.wait_for("the bar at line 2", lambda s: bar_mismatch(s, 2) is None), 2)
        lesson.key("Return")
        lesson.wait_for_row(18, "         MOVE THE LINE")
        lesson.type("Q")
        shot = lesson.wait_for("MISS carried to the top", lambda s: bar_mismatch(s, 1) is None)
        expect(shot.pixel(159, 31) == 0, "the bar's old bottom edge is still drawn")
        lesson.key("Return")
        lesson.wait_for_row(18, "         ERROR IN LINE  1")

        # F10 stops at once in the exercise; the file is there afterwards.
        lesson.key("F10")
        shot = lesson.wait_for_row(7, "STOPPED AFTER  0 PARAGRAPHS")
        lesson.wait_for_row(5, "TEACHER'S MENU")
        lesson.type("1")
        lesson.key("Return")
        status = lesson.wait_exit()
        expect(status == 0, f"korvela ended with status {status}")
        score_file = (Path(lesson.directory.name) / "!BANNA.QX1").read_bytes()
        lines = score_file.split(b"\r\n")
        expect(len(lines) == 23 and lines[-1] == b"", f"the score file is not 22 CR LF lines: {lines!r}")
        expect(lines[0].startswith(b"!BAnna.QX1    ") and lines[0].endswith(b"      AnnaOPB"), f"line 1 is {lines[0]!r}")
        expect(lines[1] == b"OVERALL SCORES FOR Anna:  0", f"line 2 is {lines[1]!r}")
    finally:
        lesson.close()


def test_a_resized_window_keeps_whole_scales_centred_when_only_those_are_wanted(display):
    lesson = Lesson(display, "--whole-scale")
    try:
        lesson.wait_for("the title screen", title_is_up)
        lesson.move(0, 0)  # so that the largest size still fits on the X screen
        for width, height, scale, left, top in [(1919, 1079, 2, 319, 139), (1920, 1200, 3, 0, 0),
                                                (900, 500, 1, 130, 50)]:
            lesson.resize(width, height)
            shot = lesson.wait_for(f"a {width}x{height} window showing the title",
                                   lambda s: (s.width, s.height) == (width, height) and title_is_up(s)
                                   and s.exact_mismatch() is None)
            expect_exact(shot, scale, left, top)
    finally:
        lesson.close()


def test_ctrl_c_stops_the_lesson_and_a_second_one_ends_it(display):
    lesson = Lesson(display)
    try:
        lesson.wait_for("the title screen", title_is_up)
        lesson.process.send_signal(signal.SIGINT)
        lesson.wait_for_row(5, "TEACHER'S MENU")
        lesson.process.send_signal(signal.SIGINT)
        status = lesson.wait_exit()
        expect(status == 0, f"korvela ended with status {status}")
    finally:
        lesson.close()


def test_sigterm_saves_the_scores_and_ends_the_window_within_moments(display):
    lesson = Lesson(display)
    try:
        lesson.wait_for("the title screen", title_is_up)
        lesson.process.send_signal(signal.SIGTERM)
        try:
            status = lesson.process.wait(timeout=2)  # the lesson's pauses would take 2.7 s
        except subprocess.TimeoutExpired:
            status = None
        expect(status == 0, f"after SIGTERM korvela ended with status {status} (None: still running after 2 s)")
        saved = os.path.join(lesson.directory.name, "!.QX1")
        expect(os.path.exists(saved), "no score file !.QX1 after SIGTERM")
    finally:
        lesson.close()


def sign_in_and_start_text_1(lesson):
    lesson.wait_for("the title screen", title_is_up)
    lesson.type("S")
    lesson.wait_for_row(10, "WRITE YOUR LOGIN NAME, PLEASE.", column=2)
    lesson.type("Anna")
    lesson.wait_for_row(13, "? Anna")
    lesson.key("Return")
    lesson.wait_for_row(10, "WRITE YOUR SECTION", column=2)
    lesson.type("OPB")
    lesson.key("Return")
    lesson.wait_for_row(21, "PRESS Z TO CONTINUE.")
    lesson.type("Z")
    lesson.wait_for_row(1, "                    MENU OF TEXTS")
    lesson.type("1")
    lesson.key("Return")
    lesson.wait_for_row(18, "          CHOOSE A LINE")


def expect_complete_score_file(lesson):
    saved = Path(lesson.directory.name) / "!BANNA.QX1"
    expect(saved.exists(), f"no score file !BANNA.QX1; korvela said: {lesson.said()!r}")
    lines = saved.read_bytes().split(b"\r\n")
    expect(len(lines) == 23 and lines[-1] == b"", f"the score file is not 22 CR LF lines: {lines!r}")
    expect(lines[1] == b"OVERALL SCORES FOR Anna:  0", f"line 2 is {lines[1]!r}")


@contextlib.contextmanager
def own_display():
    """An X server for one test alone: one to be killed, or one whose key
    state no earlier lesson has touched (a key that ended a program may
    never have been let go)."""
    xvfb, display = start_xvfb()
    try:
        yield xvfb, display
    finally:
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()


def test_a_display_lost_mid_lesson_stops_it_and_saves_the_scores(_display):
    # The X server ends (a session that crashes, a remote display that
    # drops) while a student works.
    with own_display() as (xvfb, display):
        lesson = Lesson(display)
        try:
            sign_in_and_start_text_1(lesson)
            xvfb.kill()
            xvfb.wait()
            status = lesson.wait_exit()
            expect(status == 3, f"korvela ended with status {status} (3: the display was lost, the scores saved); "
                   f"it said {lesson.said()!r}")
            expect_complete_score_file(lesson)
            expect("the scores were saved" in lesson.said(), f"korvela said {lesson.said()!r}")
        finally:
            lesson.close()


def destroy_window(display, window):
    """Destroys another client's window, as any X client may: the program's
    next requests on it are refused (BadWindow, BadDrawable)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    expect(connection, f"cannot open {display}")
    try:
        x11.XDestroyWindow(connection, int(window))
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)


def test_a_refused_request_is_logged_and_the_lesson_goes_on(_display):
    with own_display() as (_xvfb, display):
        refused_request_goes_on(display)


def refused_request_goes_on(display):
    lesson = Lesson(display)
    try:
        sign_in_and_start_text_1(lesson)
        destroy_window(display, lesson.window)
        # Ctrl+C stops the lesson, and the screens it then draws are
        # refused: a line said, and nothing ends.
        lesson.process.send_signal(signal.SIGINT)
        give_up = time.monotonic() + TIMEOUT
        while "the display refused a request" not in lesson.said():
            expect(lesson.process.poll() is None, f"korvela ended with status {lesson.process.returncode} after "
                   f"its window was destroyed; it said {lesson.said()!r}")
            expect(time.monotonic() < give_up, f"no refused request was logged; korvela said {lesson.said()!r}")
            time.sleep(0.05)
        expect(lesson.process.poll() is None, f"korvela ended with status {lesson.process.returncode}")
        lesson.process.send_signal(signal.SIGTERM)
        status = lesson.wait_exit()
        expect(status == 0, f"after SIGTERM korvela ended with status {status}; it said {lesson.said()!r}")
        expect_complete_score_file(lesson)
    finally:
        lesson.close()


def main():
    if KORVELA is None or not KORVELA.is_file():
        print(__doc__)
        return 2
    xvfb, display = start_xvfb()
    passed = failed = 0
    try:
        for name, test in [(n, f) for n, f in globals().items() if n.startswith("test_") and callable(f)]:
            started = time.monotonic()
            try:
                test(display)
                passed += 1
                print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {name}", flush=True)
                traceback.print_exc()
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
