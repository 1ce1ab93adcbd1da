#!/usr/bin/python3
"""The window on the screens schools have, each in its own Xvfb with a real
window manager (openbox), all at once: the window opens as large as the
work area allows with its borders on the screen, the lesson's screen fills
it at its 640x400 shape, centred and crisp (whole-number pixels, with at
most one blended device pixel at each edge between two screen pixels),
and full screen does the same for the whole screen.

usage: test_window_sizes.py path/to/korvela
"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from checks import expect, run_checks  # noqa: E402
import test_window as window  # noqa: E402

KORVELA = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else None
SIZES = [(1024, 600), (1024, 768), (1280, 800), (1366, 768), (1920, 1080), (2560, 1440)]
TIMEOUT = window.TIMEOUT


def filling(width, height):
    """The largest picture of the 8:5 shape within width by height."""
    if width * 400 <= height * 640:
        return width, round(width * 400 / 640)
    return round(height * 640 / 400), height


def coverage(source, shown):
    """shown x source: how much of each device pixel each screen pixel covers."""
    edges = np.arange(shown + 1) * (source / shown)
    starts, ends = edges[:-1, None], edges[1:, None]
    pixels = np.arange(source)[None, :]
    return np.clip(np.minimum(ends, pixels + 1) - np.maximum(starts, pixels), 0, None) * (shown / source)


def picture_problems(rgb, reference):
    """What is wrong with a picture of the lesson's screen (an H x W x 3
    array cut out of a screenshot) against the 640x200 reference (0/1):
    not grey, not the share of the reference it covers, or more blended
    pixels in a row or column than the reference has edges there."""
    height, width = rgb.shape[:2]
    problems = []
    if not ((rgb[..., 0] == rgb[..., 1]).all() and (rgb[..., 1] == rgb[..., 2]).all()):
        problems.append("a pixel that is not black, white or a grey between")
    level = rgb[..., 0].astype(np.int32)
    down, across = coverage(200, height), coverage(640, width)
    expected = 255 * (down @ reference.astype(np.float64) @ across.T)
    worst = np.abs(level - expected).max()
    if worst > 2:
        y, x = np.unravel_index(np.abs(level - expected).argmax(), level.shape)
        problems.append(f"device pixel ({x},{y}) is {level[y, x]}, expected {expected[y, x]:.0f} (off by up to {worst:.0f})")
    blended = (level != 0) & (level != 255)
    # Rows that lie within one screen row: blends only where that row has
    # an edge, at most one each; the same for columns.
    single_row = (down > 0).sum(axis=1) == 1
    single_column = (across > 0).sum(axis=1) == 1
    row_edges = (np.diff(reference, axis=1) != 0).sum(axis=1)[down.argmax(axis=1)]
    column_edges = (np.diff(reference, axis=0) != 0).sum(axis=0)[across.argmax(axis=1)]
    too_many_rows = np.nonzero(single_row & (blended[:, single_column].sum(axis=1) > row_edges))[0]
    too_many_columns = np.nonzero(single_column & (blended[single_row, :].sum(axis=0) > column_edges))[0]
    if len(too_many_rows):
        problems.append(f"device row {too_many_rows[0]} has more blended pixels than edges")
    if len(too_many_columns):
        problems.append(f"device column {too_many_columns[0]} has more blended pixels than edges")
    return problems, int(blended.sum())


def shot_array(display, window_id):
    out = subprocess.run(["import", "-silent", "-window", window_id, "-depth", "8", "ppm:-"],
                         env=window.display_env(display), capture_output=True, check=True, timeout=TIMEOUT).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", out)
    width, height = int(m.group(1)), int(m.group(2))
    return np.frombuffer(out[m.end():m.end() + width * height * 3], dtype=np.uint8).reshape(height, width, 3)


def x_output(display, *command):
    return subprocess.run(list(command), env=window.display_env(display), capture_output=True, text=True,
                          timeout=TIMEOUT).stdout


def start_screen(width, height):
    """A private Xvfb of that size with openbox managing it.  A window
    manager that ends at once on a busy machine is started once more on a
    server of its own.  Openbox is ready once it has said where windows may
    go (the work area): it names itself a moment before, and a window that
    asks to be shown in that moment is never shown (SDL then waits for it
    for ever)."""
    for attempt in (1, 2):
        xvfb, display = window.start_xvfb((width, height))
        home = tempfile.TemporaryDirectory(prefix="korvela_wm_")
        env = window.display_env(display)
        env.update(HOME=home.name, XDG_CONFIG_HOME=home.name, XDG_CACHE_HOME=home.name)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        give_up = time.monotonic() + TIMEOUT
        while "window id" not in x_output(display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK") or \
                "=" not in x_output(display, "xprop", "-root", "_NET_WORKAREA"):
            if wm.poll() is not None or time.monotonic() > give_up:
                break
            time.sleep(0.05)
        else:
            return xvfb, wm, home, display
        for process in (wm, xvfb):
            process.terminate()
            process.wait()
        home.cleanup()
    expect(False, f"openbox did not start on a {width}x{height} screen, twice")


def frame(display, window_id):
    """The window's inner rectangle on the screen and its borders."""
    info = x_output(display, "xwininfo", "-id", window_id)
    number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
    extents = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", x_output(display, "xprop", "-id", window_id,
                                                                         "_NET_FRAME_EXTENTS"))
    left, right, top, bottom = (int(v) for v in extents.groups()) if extents else (0, 0, 0, 0)
    return (number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"),
            (left, right, top, bottom))


def wait(what, get, good, last_is_fine=False):
    """Polls get() until good(value); on timeout fails, or with
    last_is_fine gives the last value for the caller to judge."""
    give_up = time.monotonic() + TIMEOUT
    while True:
        value = get()
        if good(value):
            return value
        if time.monotonic() > give_up:
            if last_is_fine:
                return value
            raise AssertionError(f"timed out waiting for {what}; last seen {value}")
        time.sleep(0.05)


def picture_in(rgb, reference):
    """The picture's problems in a screenshot of the window or the screen,
    with the picture where it belongs: the largest of the lesson's shape,
    centred; all around it black."""
    height, width = rgb.shape[:2]
    pw, ph = filling(width, height)
    px, py = (width - pw) // 2, (height - ph) // 2
    inside = np.zeros((height, width), dtype=bool)
    inside[py:py + ph, px:px + pw] = True
    problems, blended = picture_problems(rgb[py:py + ph, px:px + pw], reference)
    if rgb[~inside].any():
        problems.append(f"something lit outside the {pw}x{ph} picture at {px},{py}")
    if not rgb.any():
        problems.append("nothing drawn yet")
    return problems, blended, (pw, ph, px, py)


def shown_well(display, window_id, reference, shape=None):
    """Screenshots until the picture has no problems (or time is up): the
    screenshot and what picture_in() says of it."""
    def look():
        rgb = shot_array(display, window_id)
        return rgb, picture_in(rgb, reference)
    return wait("the title screen", look,
                lambda v: not v[1][0] and (shape is None or v[0].shape[:2] == shape), last_is_fine=True)


def check_size(width, height, reference, report):
    xvfb, wm, home, display = start_screen(width, height)
    lesson = None
    try:
        lesson = window.Lesson(display)
        # Openbox keeps no panel: the work area is the whole screen.
        _, _, _, _, (left, right, top, bottom) = wait("the window's borders", lambda: frame(display, lesson.window),
                                                      lambda f: f[4] != (0, 0, 0, 0))
        room = (width - left - right, height - top - bottom)
        want = filling(*room)
        x, y, w, h, _ = wait(f"a {want[0]}x{want[1]} window", lambda: frame(display, lesson.window),
                             lambda f: abs(f[2] - want[0]) <= want[0] / 100 and abs(f[3] - want[1]) <= want[1] / 100)
        expect(x - left >= 0 and y - top >= 0 and x + w + right <= width and y + h + bottom <= height,
               f"on {width}x{height} the framed window {x - left},{y - top} {w + left + right}x{h + top + bottom} "
               "is not all on the screen")
        expect(abs((x - left) - (width - w - left - right) / 2) <= 1 and abs((y - top) - (height - h - top - bottom) / 2) <= 1,
               f"on {width}x{height} the window at {x},{y} is not centred")
        _, (problems, blended, _) = shown_well(display, lesson.window, reference)
        expect(not problems, f"the {w}x{h} window on {width}x{height}: " + "; ".join(problems))
        report.append(f"window {width}x{height}: opens {w}x{h} (expected {want[0]}x{want[1]}, borders "
                      f"{left},{right},{top},{bottom}), {blended} blended pixels")

        if (width, height) == (1920, 1080):
            # Resized by hand: the picture follows.
            lesson.resize(1000, 700)
            rgb, (problems, _, picture) = shown_well(display, lesson.window, reference, (700, 1000))
            expect(rgb.shape[:2] == (700, 1000) and not problems,
                   f"the window resized to 1000x700 is {rgb.shape[1]}x{rgb.shape[0]}: " + "; ".join(problems))
            report.append(f"window resized to 1000x700: picture {picture[0]}x{picture[1]} at {picture[2]},{picture[3]}")

        # Full screen: the whole screen, the picture centred in it.
        lesson.key("F11")
        full, (problems, blended, (pw, ph, px, py)) = shown_well(display, lesson.window, reference, (height, width))
        expect(full.shape[:2] == (height, width), f"full screen on {width}x{height} is {full.shape[1]}x{full.shape[0]}")
        expect(not problems, f"full screen on {width}x{height}: " + "; ".join(problems))
        report.append(f"window {width}x{height} full screen: picture {pw}x{ph} at {px},{py}, {blended} blended pixels")
        if (width, height) == (1366, 768):
            # Started in full screen, then a window: the window takes the
            # work area's size on the way out.
            lesson.close()
            lesson = window.Lesson(display, "--fullscreen")
            full, (problems, _, _) = shown_well(display, lesson.window, reference, (height, width))
            expect(full.shape[:2] == (height, width) and not problems,
                   f"--fullscreen on {width}x{height}: {full.shape[1]}x{full.shape[0]}; " + "; ".join(problems))
            lesson.key("F11")
            x, y, w, h, _ = wait("the window out of full screen", lambda: frame(display, lesson.window),
                                 lambda f: (f[2], f[3]) == want)
            expect(x - left >= 0 and y - top >= 0 and x + w + right <= width and y + h + bottom <= height,
                   f"out of full screen the window at {x},{y} {w}x{h} is not all on the screen")
            expect(abs((x - left) - (width - w - left - right) / 2) <= 1, f"out of full screen the window at {x},{y} is not centred")
            report.append(f"window --fullscreen on {width}x{height}, then F11: {w}x{h} at {x},{y}")
    finally:
        if lesson:
            lesson.close()
        for process in (wm, xvfb):
            process.terminate()
            process.wait()
        home.cleanup()


def reference_screen():
    """The title screen at a whole scale, read back as 640x200 colours."""
    xvfb, display = window.start_xvfb()
    lesson = None
    try:
        lesson = window.Lesson(display, "--whole-scale")
        shot = lesson.wait_for("the title screen", window.title_is_up)
        expect(shot.exact_mismatch() is None, f"the whole-scale title screen: {shot.exact_mismatch()}")
        return np.array([list(row) for row in shot.screen], dtype=np.uint8)
    finally:
        if lesson:
            lesson.close()
        xvfb.terminate()
        xvfb.wait()


def test_every_screen_size_shows_the_whole_lesson_crisp():
    reference = reference_screen()
    report, failures = [], {}

    def one(size):
        try:
            check_size(*size, reference, report)
        except Exception as error:  # each size reports its own failure
            failures[size] = error

    threads = [threading.Thread(target=one, args=(size,)) for size in SIZES]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for line in sorted(report):
        print("  " + line, flush=True)
    expect(not failures, "\n".join(f"{w}x{h}: {error}" for (w, h), error in failures.items()))


def main():
    if KORVELA is None or not KORVELA.is_file():
        print(__doc__)
        return 2
    window.KORVELA = KORVELA
    return run_checks([(name, test) for name, test in globals().items() if name.startswith("test_")])


if __name__ == "__main__":
    sys.exit(main())
