#!/usr/bin/python3
"""korvela in a real terminal: tmux runs the built binary, we type as a
student would and read back what the terminal shows.

usage: test_terminal.py path/to/korvela
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

KORVELA = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY"):
    ENV.pop(name, None)
TIMEOUT = 60.0  # a deadline only for a failure: CI may have two cores busy with other work

BOX_SIDE = "\u258f"  # columns 26 and 51 of rows 4..8; the top and bottom edges underline rows 3 and 8


class Failure(Exception):
    pass


class Terminal:
    """One tmux server on a private socket, with one window."""

    count = 0

    def __init__(self, width, height, command, directory):
        Terminal.count += 1
        self.socket = "korvela-e2e-%d-%d" % (os.getpid(), Terminal.count)
        self.directory = directory
        self.tmux("new-session", "-d", "-s", "t", "-x", str(width), "-y", str(height), command)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                                cwd=self.directory, env=ENV, capture_output=True, text=True, timeout=TIMEOUT)
        if result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=ENV, capture_output=True)

    def lines(self):
        return self.tmux("capture-pane", "-p", "-t", "t").split("\n")

    def styled_lines(self):
        return self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t").split("\n")

    def show(self, row, column, length):
        """The text of `length` cells from (row, column), both counted from 1."""
        lines = self.lines()
        line = lines[row - 1] if row <= len(lines) else ""
        return line.ljust(column - 1 + length)[column - 1:column - 1 + length]

    def value(self, fmt):
        return self.tmux("display-message", "-p", "-t", "t", fmt).strip()

    def wait(self, what, predicate):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            try:
                if predicate():
                    return
            except Failure:
                pass
            time.sleep(0.02)
        raise Failure("gave up waiting for %s; the terminal shows:\n%s" % (what, "\n".join(self.lines())))

    def wait_text(self, row, column, text):
        self.wait("%r at row %d column %d" % (text, row, column),
                  lambda: self.show(row, column, len(text)) == text)

    def wait_gone(self, row, column, text):
        self.wait("%r to leave row %d column %d" % (text, row, column),
                  lambda: self.show(row, column, len(text)) != text)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))


def korvela_pid(terminal):
    """The korvela process under the pane's shell."""
    shell = terminal.value("#{pane_pid}")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                program = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if fields[1] == shell and os.path.basename(program) == os.path.basename(KORVELA):
            return int(entry)
    raise Failure("no korvela process under the pane's shell %s" % shell)


def read_file(directory, name):
    path = os.path.join(directory, name)
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return text
        time.sleep(0.02)
    raise Failure("%s was never written" % name)


def under_shell(directory, *args, program=None, choice="--terminal"):
    """Runs korvela from a shell that notes the terminal's settings before and
    after, and korvela's exit status, then stays so the pane can be read."""
    words = (program or KORVELA,) + ((choice,) if choice else ()) + args
    command = " ".join(shlex.quote(word) for word in words)
    return "sh -c %s" % shlex.quote(
        "stty -a > before.txt; %s; echo $? > status.txt; stty -a > after.txt; exec sleep 600" % command)


def check_restored(terminal, directory, status):
    if read_file(directory, "status.txt").strip() != str(status):
        raise Failure("exit status %s, expected %d" % (read_file(directory, "status.txt").strip(), status))
    after = read_file(directory, "after.txt")
    if after != read_file(directory, "before.txt"):
        raise Failure("terminal settings differ after korvela:\n%s" % after)
    for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
        if not re.search(r"(?<![-\w])%s(?![\w])" % flag, after):
            raise Failure("%s is off after korvela:\n%s" % (flag, after))
    if terminal.value("#{alternate_on}") != "0":
        raise Failure("the terminal is still on the alternate screen")
    if terminal.value("#{cursor_flag}") != "1":
        raise Failure("the cursor is still hidden")
    if any("PRESS S TO START" in line or "TEACHER'S MENU" in line for line in terminal.lines()):
        raise Failure("the lesson's screen is still shown after korvela ended")


def attribute_spans(styled_line):
    """The columns (from 1) of the underlined and of the reversed cells of a
    captured line."""
    spans = {"4": [], "7": []}
    on = {"4": False, "7": False}
    column = 1
    for piece in re.split(r"(\x1b\[[0-9;]*m)", styled_line):
        if piece.startswith("\x1b["):
            codes = piece[2:-1].split(";")
            for code in ("4", "7"):
                if codes == [""] or "0" in codes or "2" + code in codes:
                    on[code] = False
                if code in codes:
                    on[code] = True
            continue
        for _ in piece:
            for code in ("4", "7"):
                if on[code]:
                    spans[code].append(column)
            column += 1
    return spans["4"], spans["7"]


def underlined_span(styled_line):
    return attribute_spans(styled_line)[0]


def shown_cells(terminal):
    """What the terminal shows, row by row: the text and the columns
    underlined and reversed; alike however the bytes that made it ran."""
    return [(line.ljust(80), attribute_spans(styled))
            for line, styled in zip(terminal.lines(), terminal.styled_lines())]


def check_title_screen(terminal, top=0, left=0):
    terminal.wait_text(top + 5, left + 27, "KORVELA")
    terminal.wait_text(top + 18, left + 20, "PRESS S TO START THE LESSON")
    for row in range(4, 9):
        terminal.wait_text(top + row, left + 26, BOX_SIDE)
        terminal.wait_text(top + row, left + 51, BOX_SIDE)
    edges = list(range(left + 26, left + 51))
    for row in (3, 8):
        terminal.wait("the box's edge underlining row %d" % row,
                      lambda: underlined_span(terminal.styled_lines()[top + row - 1]) == edges)


def sign_in(terminal):
    """From the title screen to the directions, as ANNA of OPB."""
    check_title_screen(terminal)
    terminal.type("S")
    terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
    terminal.type("ANNA")
    terminal.keys("Enter")
    terminal.wait_text(10, 2, "WRITE YOUR SECTION")
    terminal.type("OPB")
    terminal.keys("Enter")
    terminal.wait_text(21, 1, "PRESS Z TO CONTINUE.")


def check_mark_at(terminal, row, column):
    """The line entry's cursor mark: a reversed cell right after the typing."""
    def marked():
        line = terminal.styled_lines()[row - 1]
        plain = re.sub(r"\x1b\[[0-9;]*m", "", line.split("\x1b[7m")[0])
        return "\x1b[7m" in line and len(plain) == column - 1
    terminal.wait("the cursor mark at row %d column %d" % (row, column), marked)


def test_sign_in_and_directions_at_80x25(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        check_title_screen(terminal)
        terminal.type("S")
        terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
        terminal.wait_text(13, 1, "? ")
        check_mark_at(terminal, 13, 3)

        # Editing keys arrive as the console expects them.
        terminal.type("ANNAX")
        terminal.wait_text(13, 1, "? ANNAX")
        terminal.keys("BSpace")
        terminal.wait_text(13, 1, "? ANNA ")
        terminal.type("Y")
        terminal.wait_text(13, 1, "? ANNAY")
        terminal.keys("Left")
        terminal.wait_text(13, 1, "? ANNA ")
        check_mark_at(terminal, 13, 7)
        terminal.keys("Escape")
        terminal.wait_text(13, 1, "?      ")
        terminal.type("ANNA")
        terminal.wait_text(13, 1, "? ANNA")
        terminal.keys("Enter")

        terminal.wait_text(10, 2, "WRITE YOUR SECTION")
        terminal.type("OPB")
        terminal.keys("Enter")
        terminal.wait_text(1, 11, "DIRECTIONS")
        terminal.wait_text(21, 1, "PRESS Z TO CONTINUE.")
        terminal.type("Z")
        terminal.wait_gone(21, 1, "PRESS Z TO CONTINUE.")
        if terminal.value("#{pane_dead}") == "1" or os.path.exists(os.path.join(directory, "status.txt")):
            raise Failure("korvela ended after Z")
    finally:
        terminal.close()


def test_f10_stops_the_lesson_and_leaving_restores_the_terminal(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        sign_in(terminal)
        terminal.keys("F10")
        terminal.wait_text(5, 1, "TEACHER'S MENU")
        terminal.wait_text(21, 1, "YOUR CHOICE: ? ")
        terminal.type("1")
        terminal.keys("Enter")
        check_restored(terminal, directory, 0)
        if not os.path.exists(os.path.join(directory, "!BANNA.QX1")):
            raise Failure("no score file in %s" % directory)
    finally:
        terminal.close()


def test_a_lesson_from_the_menu_to_the_teachers_menu(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        sign_in(terminal)
        terminal.type("Z")
        terminal.wait_text(1, 21, "MENU OF TEXTS")
        terminal.wait_text(2, 22, " 1 . LESSON ONE")
        terminal.type("1")
        terminal.keys("Enter")
        terminal.wait_text(25, 1, "YOU CHOSE TEXT NUMBER  1")
        terminal.wait_text(18, 10, " CHOOSE A LINE")
        terminal.wait_text(22, 1, "Q=UP          A=DOWN      RETURN=CHOOSE")

        def underlined(row, word):
            # The bar's bottom edge runs under the line's own row: its text
            # is underlined there.
            if terminal.show(row, 22, len(word)) != word:
                return False
            span = underlined_span(terminal.styled_lines()[row - 1])
            return all(column in span for column in range(22, 22 + len(word)))
        # Its top edge runs under the row above, so at line 1 rows 2 and 3
        # carry it, and row 4 only once the bar steps down.
        terminal.wait("DOCTOR underlined under the bar", lambda: underlined(3, "DOCTOR"))
        if underlined(4, "MISS"):
            raise Failure("the bar at line 1 underlines line 2 too")
        terminal.type("A")
        terminal.wait("MISS underlined once the bar steps down", lambda: underlined(4, "MISS"))
        terminal.keys("Enter")
        terminal.wait_text(18, 10, "MOVE THE LINE")
        terminal.wait_text(22, 1, "Q= UP        A=DOWN      RETURN=CORRECT?")
        terminal.type("Q")
        terminal.wait_text(3, 22, "MISS")
        terminal.wait_text(4, 22, "DOCTOR")
        terminal.keys("Enter")
        terminal.wait_text(18, 10, "ERROR IN LINE  1")
        terminal.wait_text(18, 10, " CHOOSE A LINE")
        terminal.keys("F10")
        terminal.wait_text(7, 1, "STOPPED AFTER  0 PARAGRAPHS")
        terminal.wait_text(11, 1, "ANNA      SCORES:  0")
        terminal.wait_text(5, 1, "TEACHER'S MENU")
        terminal.type("1")
        terminal.keys("Enter")
        check_restored(terminal, directory, 0)
        with open(os.path.join(directory, "!BANNA.QX1"), "rb") as f:
            lines = f.read().split(b"\r\n")
        if len(lines) != 23 or lines[-1] != b"" or any(b"\n" in line for line in lines):
            raise Failure("the score file is not 22 CR LF lines: %r" % lines)
        if not re.fullmatch(rb"!BANNA\.QX1    \d\d-\d\d-\d{4}    \d\d:\d\d:\d\d      ANNAOPB", lines[0]):
            raise Failure("line 1 of the score file is %r" % lines[0])
        if lines[1] != b"OVERALL SCORES FOR ANNA:  0" or lines[2] != b"LESSON ONE -  1. # OF TRIES TO COMPLETE ORDER:   0":
            raise Failure("lines 2 and 3 of the score file are %r" % lines[1:3])
    finally:
        terminal.close()


EXAMPLE_TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "week-texts.txt")


def test_the_example_texts_file_fills_slots_14_to_16(directory):
    terminal = Terminal(80, 25, under_shell(directory, "--texts", EXAMPLE_TEXTS), directory)
    try:
        sign_in(terminal)
        terminal.type("Z")
        terminal.wait_text(1, 21, "MENU OF TEXTS")
        terminal.wait_text(14, 22, " 13 . BALLOON                0")
        terminal.wait_text(15, 22, " 14 . KITCHEN WORDS          0")
        terminal.wait_text(16, 22, " 15 . WEATHER WORDS          0")
        terminal.wait_text(17, 22, " 16 . THE LOST KEY           0")
        terminal.wait_text(18, 22, " 17 .                        0")
        terminal.type("14")
        terminal.keys("Enter")
        terminal.wait_text(25, 1, "YOU CHOSE TEXT NUMBER  14")
        terminal.wait_text(1, 11, "KITCHEN WORDS")
        for row, word in ((3, "KETTLE"), (5, "BOWL"), (7, "TOASTER"), (12, "PLATE")):
            terminal.wait_text(row, 22, word)
        terminal.keys("F10")
        terminal.wait_text(5, 1, "TEACHER'S MENU")
        terminal.type("1")
        terminal.keys("Enter")
        check_restored(terminal, directory, 0)
        with open(os.path.join(directory, "!BANNA.QX1"), "rb") as f:
            lines = f.read().split(b"\r\n")
        wanted = [b"KITCHEN WORDS -  14. # OF TRIES TO COMPLETE ORDER:   0",
                  b"WEATHER WORDS -  15. # OF TRIES TO COMPLETE ORDER:   0",
                  b"THE LOST KEY -  16. # OF TRIES TO COMPLETE ORDER:   0",
                  b" -  17. # OF TRIES TO COMPLETE ORDER:   0"]
        if lines[15:19] != wanted:
            raise Failure("lines 16 to 19 of the score file are %r" % lines[15:19])
    finally:
        terminal.close()


def test_ctrl_c_stops_the_lesson_then_leaves(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        check_title_screen(terminal)
        terminal.keys("C-c")  # while the stop key is armed: stop the lesson properly
        terminal.wait_text(5, 1, "TEACHER'S MENU")
        terminal.keys("C-c")  # once it has fired: leave
        check_restored(terminal, directory, 0)
    finally:
        terminal.close()


def test_a_hang_up_saves_the_scores_before_korvela_ends(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        sign_in(terminal)
        os.kill(korvela_pid(terminal), signal.SIGHUP)
        check_restored(terminal, directory, 0)
        with open(os.path.join(directory, "!BANNA.QX1"), "rb") as f:
            lines = f.read().split(b"\r\n")
        if len(lines) != 23 or lines[1] != b"OVERALL SCORES FOR ANNA:  0":
            raise Failure("the score file after a hang-up: %r" % lines[:3])
    finally:
        terminal.close()


def test_an_ending_signal_restores_the_terminal_and_then_ends_korvela(directory):
    for number in (signal.SIGINT, signal.SIGSEGV, signal.SIGABRT):
        for name in ("before.txt", "after.txt", "status.txt"):
            if os.path.exists(os.path.join(directory, name)):
                os.remove(os.path.join(directory, name))
        terminal = Terminal(80, 25, "ulimit -c 0; " + under_shell(directory), directory)
        try:
            check_title_screen(terminal)
            os.kill(korvela_pid(terminal), number)
            try:
                check_restored(terminal, directory, 128 + number)
            except Failure as failure:
                raise Failure("after %s: %s" % (signal.Signals(number).name, failure))
        finally:
            terminal.close()


def test_a_failed_save_keeps_the_lesson_and_ending_without_it_says_so(directory):
    scores = os.path.join(directory, "scores")
    os.mkdir(scores)
    terminal = Terminal(80, 25, under_shell(directory, "--scores-dir", scores), directory)
    try:
        sign_in(terminal)
        os.rmdir(scores)  # the folder goes away during the lesson (a USB stick pulled)
        terminal.keys("S-F10")  # the stop key with a modifier is the stop key too
        terminal.wait_text(23, 1, "SCORES NOT SAVED: Error 76 path not found")
        terminal.wait_text(24, 1, os.path.join(scores, "!BANNA.QX1"))
        terminal.type("1")
        terminal.keys("Enter")
        terminal.wait_text(10, 1, "THE SCORES ARE NOT SAVED.")
        terminal.type("1")
        terminal.keys("Enter")
        check_restored(terminal, directory, 1)
        report = "korvela: the scores were not saved: Error 76 path not found: " + os.path.join(scores, "!BANNA.QX1")
        if report not in "".join(line.ljust(80) for line in terminal.lines()):
            raise Failure("no report on the restored screen:\n%s" % "\n".join(terminal.lines()))
    finally:
        terminal.close()


# What the window back-end would bring in: none of it may be mapped.
WINDOW_LIBRARIES = ("korvela-window", "libSDL2", "libX11", "libxcb", "libwayland", "libasound", "libpulse", "libdbus")


def test_the_terminal_lesson_maps_no_window_library_and_runs_without_the_window_module(directory):
    # Started without a choice and without a display, from the build tree
    # where the window module lies beside the program.
    terminal = Terminal(80, 25, under_shell(directory, choice=None), directory)
    try:
        check_title_screen(terminal)
        with open("/proc/%d/maps" % korvela_pid(terminal)) as maps:
            mapped = {line.split()[-1] for line in maps if "/" in line}
        loaded = sorted(path for path in mapped if any(name in os.path.basename(path) for name in WINDOW_LIBRARIES))
        if loaded:
            raise Failure("the terminal lesson maps %s" % ", ".join(loaded))
        if not any(os.path.basename(path).startswith("libc.so") for path in mapped):
            raise Failure("the maps do not look like a process's: %s" % sorted(mapped))
    finally:
        terminal.close()

    # The program alone, as on a machine without the module or SDL2.
    alone = os.path.join(directory, "alone")
    os.mkdir(alone)
    shutil.copy(KORVELA, alone)
    program = os.path.join(alone, os.path.basename(KORVELA))
    terminal = Terminal(80, 25, under_shell(directory, program=program, choice=None), directory)
    try:
        sign_in(terminal)
        terminal.keys("F10")
        terminal.wait_text(21, 1, "YOUR CHOICE: ? ")
        terminal.type("1")
        terminal.keys("Enter")
        check_restored(terminal, directory, 0)
    finally:
        terminal.close()


def test_ctrl_l_repaints_a_screen_that_something_else_wrote_over(directory):
    terminal = Terminal(80, 25, under_shell(directory), directory)
    try:
        sign_in(terminal)
        with open(terminal.value("#{pane_tty}"), "w") as tty:  # another program writing to the terminal
            tty.write("\x1b[2J\x1b[1;1Hsomething else was here")
        terminal.wait_text(1, 1, "something else was here")
        terminal.keys("C-l")
        terminal.wait_text(21, 1, "PRESS Z TO CONTINUE.")
        terminal.wait_text(1, 11, "DIRECTIONS")
        if any("something else" in line for line in terminal.lines()):
            raise Failure("Ctrl+L left the other program's text:\n%s" % "\n".join(terminal.lines()))
        terminal.type("Z")  # and the lesson goes on as before
        terminal.wait_text(1, 21, "MENU OF TEXTS")
    finally:
        terminal.close()


def test_a_terminal_that_cannot_place_its_cursor_is_refused_in_one_line(directory):
    command = "sh -c %s" % shlex.quote("TERM=dumb %s --terminal 2> error.txt; echo $? > status.txt; exec sleep 600"
                                       % shlex.quote(KORVELA))
    terminal = Terminal(80, 25, command, directory)
    try:
        if read_file(directory, "status.txt").strip() != "1":
            raise Failure("TERM=dumb ended with %s" % read_file(directory, "status.txt").strip())
        error = read_file(directory, "error.txt")
        if error.count("\n") != 1 or not error.startswith("korvela: ") or "TERM=dumb" not in error:
            raise Failure("TERM=dumb said %r" % error)
        if terminal.value("#{alternate_on}") != "0" or any(line.strip() for line in terminal.lines()):
            raise Failure("TERM=dumb left something on the terminal:\n%s" % "\n".join(terminal.lines()))
    finally:
        terminal.close()


def test_without_a_utf8_locale_the_lesson_draws_in_ascii(directory):
    """No locale set, or the C or POSIX one: not a byte above 127 reaches
    the terminal, on the title screen or the sign-in screen."""
    unset = "env -u LC_ALL -u LC_CTYPE -u LANG"
    for locale in ("", "LANG=C", "LC_ALL=POSIX LANG=en_US.UTF-8"):
        command = "sh -c %s" % shlex.quote("%s %s %s --terminal; exec sleep 600" % (unset, locale, shlex.quote(KORVELA)))
        terminal = Terminal(80, 25, command, directory)
        try:
            terminal.wait_text(18, 20, "PRESS S TO START THE LESSON")
            terminal.wait_text(5, 26, "|")  # the title's box, its sides in ASCII
            screens = ["\n".join(terminal.lines())]
            terminal.type("S")
            terminal.wait_gone(18, 20, "PRESS S TO START THE LESSON")
            screens.append("\n".join(terminal.lines()))
            for screen in screens:
                if any(ord(c) > 127 for c in screen):
                    raise Failure("%s drew more than ASCII:\n%s" % (locale or "no locale", screen))
            terminal.keys("F10")
        finally:
            terminal.close()


def test_many_steps_show_the_same_screen_however_short_the_bytes(directory):
    """The same lesson under a TERM whose entry offers the short ways of
    writing (repeat, erase) and one whose entry does not: after many steps
    and moves the screens are the same, and the same again after Ctrl+L
    has painted everything anew."""
    terminals = []
    try:
        for term in ("xterm-256color", "tmux-256color"):
            run = os.path.join(directory, term)
            os.mkdir(run)
            command = "sh -c %s" % shlex.quote("TERM=%s %s --terminal; exec sleep 600" % (term, shlex.quote(KORVELA)))
            terminals.append(Terminal(80, 25, command, run))
        for terminal in terminals:
            sign_in(terminal)
            terminal.type("Z")
            terminal.wait_text(1, 21, "MENU OF TEXTS")
            terminal.type("3")
            terminal.keys("Enter")
            terminal.wait_text(22, 1, "Q=UP          A=DOWN      RETURN=CHOOSE")
        # Walks, choices and moves, each waited for on both screens.
        keys = ["A"] * 9 + ["Q"] * 4 + ["Enter", "A", "A", "Q", "A", "Enter"] + ["Q", "A"] * 6
        for number, key in enumerate(keys):
            for terminal in terminals:
                terminal.keys(key) if key == "Enter" else terminal.type(key)
            if key == "Enter":
                for terminal in terminals:
                    terminal.wait("the prompt after Enter", lambda: "RETURN=" in terminal.show(22, 1, 60))
            first = terminals[0]
            first.wait("both screens alike after key %d" % (number + 1),
                       lambda: shown_cells(first) == shown_cells(terminals[1]))
        # Something else writes over the screen; Ctrl+L paints it back.
        first = terminals[0]
        before = shown_cells(first)
        with open(first.value("#{pane_tty}"), "w") as tty:
            tty.write("\033[0m\033[2J\033[5;5Hsomething else wrote here")
        first.wait("the other output on the screen", lambda: shown_cells(first) != before)
        first.keys("C-l")
        first.wait("Ctrl+L to paint the screen as it was", lambda: shown_cells(first) == before)
    finally:
        for terminal in terminals:
            terminal.close()


def test_grid_is_centred_in_100x30_and_follows_a_resize(directory):
    terminal = Terminal(100, 30, under_shell(directory), directory)
    try:
        check_title_screen(terminal, top=2, left=10)
        if terminal.show(1, 1, 100).strip() or terminal.show(3, 1, 100).strip():
            raise Failure("something stands outside the grid:\n%s" % "\n".join(terminal.lines()))
        terminal.type("S")
        terminal.wait_text(12, 12, "WRITE YOUR LOGIN NAME, PLEASE.")
        terminal.resize(80, 25)
        terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
        terminal.type("ANNA")
        terminal.wait_text(13, 1, "? ANNA")
    finally:
        terminal.close()


def test_too_small_says_so_and_the_lesson_appears_once_it_grows(directory):
    terminal = Terminal(70, 20, under_shell(directory), directory)
    try:
        def notice():
            text = " ".join(line.strip() for line in terminal.lines())
            return ("korvela needs a terminal of at least 80 columns by 25 rows" in text
                    and "this one has 70 by 20." in text)
        terminal.wait("the size notice", notice)
        terminal.type("S")  # taken in while the notice shows
        terminal.resize(80, 25)
        terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
        terminal.resize(79, 25)
        terminal.wait("the size notice for 79 by 25",
                      lambda: "this one has 79 by 25." in " ".join(line.strip() for line in terminal.lines()))
        terminal.resize(80, 25)
        terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
    finally:
        terminal.close()


def main():
    if KORVELA is None or not os.access(KORVELA, os.X_OK):
        print("usage: test_terminal.py path/to/korvela")
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed")
        return 2
    tests = [value for name, value in sorted(globals().items()) if name.startswith("test_")]
    passed = failed = 0
    for test in tests:
        directory = tempfile.mkdtemp(prefix="korvela-e2e-")
        try:
            test(directory)
            passed += 1
            print("PASS %s" % test.__name__, flush=True)
        except Exception as error:  # a failed check or a broken run: report it and go on
            failed += 1
            print("FAIL %s" % test.__name__, flush=True)
            if isinstance(error, Failure):
                print("  " + str(error).replace("\n", "\n  "), flush=True)
            else:
                traceback.print_exc()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
