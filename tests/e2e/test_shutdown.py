#!/usr/bin/python3
"""korvela told to end from outside, or flooded, in a real terminal (a pty of
our own): SIGTERM (a shutdown) saves the scores and ends it within moments;
a standard input that is no longer open ends it the same way instead of
spinning; ten megabytes typed ahead stay out of its memory; a terminal too
small for the lesson still takes Ctrl+C and F10, as its notice says.

usage: test_shutdown.py path/to/korvela
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import expect, run_tests  # noqa: E402
from pty_lessons import F10, Lesson, Lessons, sign_in  # noqa: E402

KORVELA = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None


def in_folder(test):
    def run():
        folder = tempfile.mkdtemp(prefix="korvela-shutdown-")
        try:
            test(folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    run.__name__ = test.__name__
    return run


def start(folder, **options):
    lessons = Lessons([Lesson(KORVELA, folder, ["--scores-dir", folder], **options)])
    return lessons, lessons.all[0]


def ended_within(lesson, seconds):
    """The exit status, once the program has ended; None if it took longer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        lesson.take_output()
        if lesson.process.poll() is not None:
            return lesson.process.returncode
        time.sleep(0.01)
    return None


def saved_file(folder, name="!BANNA.QX1"):
    path = os.path.join(folder, name)
    expect(os.path.exists(path), "no %s; the folder holds %s" % (name, sorted(os.listdir(folder))))
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    expect(len(lines) == 23 and lines[-1] == b"", "%s is not a whole score file: %r" % (name, lines[:3]))
    return lines


@in_folder
def test_sigterm_stops_the_lesson_saves_and_ends_within_moments(folder):
    lessons, lesson = start(folder)
    try:
        sign_in(lessons, ["ANNA"], "OPB")
        os.kill(lesson.pid, signal.SIGTERM)
        status = ended_within(lesson, 2.0)  # the lesson's pauses would take 2.7 s
        expect(status == 0, "after SIGTERM: exit status %r within 2 s (None: still running)" % status)
        expect(saved_file(folder)[1] == b"OVERALL SCORES FOR ANNA:  0", "the file does not hold ANNA")
    finally:
        lessons.close()


@in_folder
def test_a_standard_input_no_longer_open_is_a_hang_up(folder):
    if shutil.which("gdb") is None:
        raise AssertionError("gdb is not installed (test.sh installs it)")
    lessons, lesson = start(folder)
    try:
        sign_in(lessons, ["ANNA"], "OPB")
        # Close the program's standard input under it, as a terminal that
        # goes away can leave it: ppoll then says POLLNVAL at once, for ever.
        subprocess.run(["gdb", "-p", str(lesson.pid), "-batch", "-nx", "-ex", "call (int)close(0)"],
                       capture_output=True, timeout=60)
        status = ended_within(lesson, 10.0)
        expect(status == 0, "with standard input closed: exit status %r (None: still running)" % status)
        saved_file(folder)
    finally:
        lessons.close()


def peak_resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


@in_folder
def test_ten_megabytes_typed_ahead_stay_under_8_mb_resident(folder):
    lessons, lesson = start(folder)
    try:
        lessons.wait("the title screen", lambda lesson: "PRESS S TO START" in lesson.text())
        lesson.send(F10)  # the stop flow's pauses read keys and keep them for the teacher's menu
        lessons.wait("the stop flow", lambda lesson: "STOPPED AFTER" in lesson.text())
        flood = b"7" * (1 << 20)
        for _ in range(10):
            lesson.send(flood)
        lessons.wait_row(5, "TEACHER'S MENU")
        peak = peak_resident_kb(lesson.pid)
        expect(peak < 8 * 1024, "10 MB typed ahead: %d KB resident at the peak" % peak)
    finally:
        lessons.close()


@in_folder
def test_a_terminal_too_small_still_takes_ctrl_c_and_f10_as_its_notice_says(folder):
    # Ctrl+C: saves and quits at once, though nothing of the lesson shows.
    lessons, lesson = start(folder, columns=70, rows=20)
    try:
        lessons.wait("the size notice", lambda lesson: "this one has 70 by 20." in " ".join(lesson.text().split()))
        notice = " ".join(lesson.text().split())
        expect("F10 stops the lesson and saves the scores; Ctrl+C saves them and quits." in notice,
               "the notice says: %s" % notice)
        lesson.send(b"\x03")
        status = ended_within(lesson, 5.0)
        expect(status == 0, "Ctrl+C at the notice: exit status %r (None: still running)" % status)
        saved_file(folder, "!.QX1")
    finally:
        lessons.close()
    os.remove(os.path.join(folder, "!.QX1"))
    # F10: the lesson stops and saves unseen; the teacher's menu is there
    # once the terminal fits.
    lessons, lesson = start(folder, columns=70, rows=20)
    try:
        lessons.wait("the size notice", lambda lesson: "this one has 70 by 20." in " ".join(lesson.text().split()))
        lesson.send(F10)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(folder, "!.QX1")) and time.monotonic() < deadline:
            lessons.pump(0.05)
        saved_file(folder, "!.QX1")
    finally:
        lessons.close()


if __name__ == "__main__":
    if KORVELA is None or not os.access(KORVELA, os.X_OK):
        sys.exit("usage: test_shutdown.py path/to/korvela")
    sys.exit(run_tests(globals()))
