"""The built korvela in pseudo-terminals of our own, many at once: each one
a real terminal program on a pty of 80x25, its screen read back through an
in-process terminal emulator (pyte), keys written straight to its pty, so
that one key can reach dozens of programs within microseconds.  What the
end-to-end scripts that need that (classmates saving at the same moment, a
shutdown) share.

pyte imports only under /usr/bin/python3 (Debian's python3-pyte)."""

import fcntl
import os
import selectors
import signal
import struct
import subprocess
import termios
import time

import pyte

F10 = b"\x1b[21~"
TIMEOUT = 60.0  # generous: CI may have two cores busy with other tests


class Failure(Exception):
    pass


def _environment(extra):
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
    for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY", "KORVELA_SCORES_DIR"):
        env.pop(name, None)
    env.update(extra or {})
    return env


def _become_terminals_owner():
    # In the child, before korvela starts: a session of its own with the
    # pty as its controlling terminal, as a terminal window gives it.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Lesson:
    """One korvela on a pty of its own."""

    def __init__(self, korvela, directory, args=(), columns=80, rows=25, env=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()
        self.process = subprocess.Popen([korvela, "--terminal", *args], cwd=directory, env=_environment(env),
                                        stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                                        preexec_fn=_become_terminals_owner, close_fds=True)
        os.close(slave)
        os.set_blocking(self.master, False)
        self.closed = False

    @property
    def pid(self):
        return self.process.pid

    def take_output(self):
        """Reads what the program has written so far; False once the pty is gone."""
        if self.closed:
            return False
        while True:
            try:
                data = os.read(self.master, 65536)
            except BlockingIOError:
                return True
            except OSError:  # EIO: the program has closed its side
                return False
            if not data:
                return False
            self.output += data
            self.stream.feed(data)

    def row(self, row):
        """Row `row` (from 1) as the terminal shows it, trailing blanks removed."""
        return self.screen.display[row - 1].rstrip()

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def send(self, data):
        while data:
            try:
                written = os.write(self.master, data)
            except BlockingIOError:
                self.take_output()
                continue
            data = data[written:]

    def hang_up(self):
        """Closes the terminal's side, as a closed terminal window does."""
        if not self.closed:
            self.closed = True
            os.close(self.master)

    def ended(self):
        return self.process.poll() is not None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.hang_up()


class Lessons:
    """Several lessons, pumped together."""

    def __init__(self, lessons):
        self.all = list(lessons)

    def pump(self, seconds):
        selector = selectors.DefaultSelector()
        for lesson in self.all:
            if not lesson.closed:
                selector.register(lesson.master, selectors.EVENT_READ, lesson)
        try:
            for key, _ in selector.select(seconds):
                key.data.take_output()
        finally:
            selector.close()

    def wait(self, what, predicate, lessons=None):
        """Until predicate(lesson) holds for every lesson (or those given)."""
        waiting = list(lessons if lessons is not None else self.all)
        deadline = time.monotonic() + TIMEOUT
        while True:
            for lesson in waiting:
                lesson.take_output()
            waiting = [lesson for lesson in waiting if not predicate(lesson)]
            if not waiting:
                return
            if time.monotonic() > deadline:
                raise Failure("gave up waiting for %s (%d programs still not there); one shows:\n%s"
                              % (what, len(waiting), waiting[0].text()))
            self.pump(0.05)

    def wait_row(self, row, text, lessons=None):
        self.wait("%r on row %d" % (text, row), lambda lesson: lesson.row(row).startswith(text), lessons)

    def send_all(self, data):
        """The same bytes to every program, one write each, back to back."""
        for lesson in self.all:
            os.write(lesson.master, data)

    def wait_ended(self):
        deadline = time.monotonic() + TIMEOUT
        for lesson in self.all:
            while lesson.process.poll() is None:
                if time.monotonic() > deadline:
                    raise Failure("a program did not end; it shows:\n%s" % lesson.text())
                lesson.take_output()
                time.sleep(0.01)
        return [lesson.process.returncode for lesson in self.all]

    def close(self):
        for lesson in self.all:
            lesson.close()


def sign_in(lessons, logins, section):
    """Every program from its title screen to the directions screen, where
    the stop key acts at once (no typed line waits for Enter there)."""
    lessons.wait("the title screen", lambda lesson: "PRESS S TO START" in lesson.text())
    for lesson in lessons.all:
        lesson.send(b"S")
    lessons.wait("the login prompt", lambda lesson: "WRITE YOUR LOGIN NAME" in lesson.text())
    for lesson, login in zip(lessons.all, logins):
        lesson.send(login.encode() + b"\r")
    lessons.wait("the section prompt", lambda lesson: "WRITE YOUR SECTION" in lesson.text())
    for lesson in lessons.all:
        lesson.send(section.encode() + b"\r")
    lessons.wait("the directions", lambda lesson: "PRESS Z TO CONTINUE." in lesson.text())


def kill_quietly(pid, number=signal.SIGTERM):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass
