#!/usr/bin/python3
"""Classmates saving at the same moment into one score folder, as in a school
where every machine saves to one network folder: many real korvela
programs, each in its own terminal, signed in with logins whose file names
are alike (the same first five letters and section), all stopped within a
millisecond, by F10 or by their terminals hanging up.  Then every student's
file must be there, whole and hers: under its own name, or under the next
free name that her screen names.  The same with one student signed in
everywhere: her file whole, nothing else.

usage: classmates.py KORVELA [--fs local|fat|sshfs] [--rounds N] [--programs N]
                             [--stop f10|hangup|both] [--who classmates|one|both]
       classmates.py KORVELA --timing 32,64,128,256

The default is the quick run the test suite makes: one round of each kind.
The full run (bench/classmates.sh) makes 50.  --timing prints how long
the saves of classes of those sizes take, on a local folder and on a
network folder side by side (bench/saving_time.sh).  On a FAT stick (--fs fat) it
runs one program at a time instead (fusefat garbles its own directories when
several programs write at once): a login FAT refuses, and an earlier run's
file kept beside it.  Exits 77 (skipped) when the
file system cannot be had here (no /dev/fuse, no fusefat, sshfs or SFTP server).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_lessons  # noqa: E402
from pty_lessons import F10, Failure, Lesson, Lessons  # noqa: E402

SKIPPED = 77
SECTION = "OPB"
BASE_NAME = "!BANNAB.QX1"


class Skip(Exception):
    pass


# ---- file systems -------------------------------------------------------------


class LocalFolder:
    def __init__(self, work):
        self.root = os.path.join(work, "local")
        os.mkdir(self.root)

    def close(self):
        pass


def _fuse_usable():
    if not os.path.exists("/dev/fuse"):
        raise Skip("no /dev/fuse on this machine")
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        raise Skip("/dev/fuse cannot be opened: %s" % error)


def _wait_mounted(mount, process=None):
    deadline = time.monotonic() + 20
    while not os.path.ismount(mount):
        if process is not None and process.poll() is not None:
            raise Failure("the mount ended: %s" % process.stderr.read().decode(errors="replace"))
        if time.monotonic() > deadline:
            raise Failure("%s was not mounted" % mount)
        time.sleep(0.05)


def _unmount(mount):
    for _ in range(50):
        if not os.path.ismount(mount):
            return
        if subprocess.run(["fusermount", "-u", mount], capture_output=True).returncode == 0:
            return
        time.sleep(0.1)
    subprocess.run(["fusermount", "-u", "-z", mount], capture_output=True)


class FatImage:
    """A FAT file system image through FUSE: a USB stick."""

    def __init__(self, work):
        _fuse_usable()
        for tool in ("fusefat", "mkfs.vfat", "fusermount"):
            if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
                raise Skip("%s is not installed" % tool)
        image = os.path.join(work, "stick.img")
        self.root = os.path.join(work, "stick")
        os.mkdir(self.root)
        mkfs = shutil.which("mkfs.vfat") or "/usr/sbin/mkfs.vfat"
        subprocess.run([mkfs, "-C", image, "32768"], check=True, capture_output=True)
        # Single-threaded: fusefat's own threads corrupt the image when many
        # programs write at once (seen as garbled files and stray entries).
        subprocess.run(["fusefat", "-s", "-o", "rw+", image, self.root], check=True, capture_output=True, timeout=20)
        _wait_mounted(self.root)

    def close(self):
        _unmount(self.root)


SFTP_SERVER = "/usr/lib/openssh/sftp-server"


class SshFolder:
    """A folder on this machine through sshfs: a network folder.  sshfs
    talks to an SFTP server over a pair of pipes (its passive mode), the
    same protocol it speaks to a file server over ssh, with no daemon and
    no port."""

    def __init__(self, work):
        _fuse_usable()
        for tool in ("sshfs", "fusermount"):
            if shutil.which(tool) is None:
                raise Skip("%s is not installed" % tool)
        if not os.access(SFTP_SERVER, os.X_OK):
            raise Skip("the SFTP server %s (openssh-sftp-server) is not installed" % SFTP_SERVER)
        self.server = self.sshfs = None
        self.served = os.path.join(work, "served")
        os.mkdir(self.served)
        self.root = os.path.join(work, "network")
        os.mkdir(self.root)
        to_server, to_sshfs = os.pipe(), os.pipe()  # (read end, write end) each
        try:
            self.server = subprocess.Popen([SFTP_SERVER], stdin=to_server[0], stdout=to_sshfs[1])
            self.sshfs = subprocess.Popen(["sshfs", "-f", "-o", "passive", "localhost:" + self.served, self.root],
                                          stdin=to_sshfs[0], stdout=to_server[1], stderr=subprocess.PIPE)
        finally:
            for end in (*to_server, *to_sshfs):
                os.close(end)
        try:
            _wait_mounted(self.root, self.sshfs)
        except Failure as failure:
            self.close()
            raise Skip("sshfs did not mount: %s" % failure)

    def close(self):
        _unmount(self.root)
        for process in (self.sshfs, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
            if process is not None:
                process.wait()


FILE_SYSTEMS = {"local": LocalFolder, "fat": FatImage, "sshfs": SshFolder}


# ---- one round ----------------------------------------------------------------


def logins(who, count):
    if who == "one":
        return ["ANNABELL"] * count
    return ["ANNAB%03d" % i for i in range(count)]  # one file name for all: !BANNAB.QX1


def whose(path):
    """The names list of a whole score file (login and section), else None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    lines = data.split(b"\r\n")
    if len(lines) != 23 or lines[-1] != b"" or not lines[0].startswith(BASE_NAME.encode() + b"   "):
        return None
    if not lines[1].startswith(b"OVERALL SCORES FOR "):
        return None
    return lines[0][42:].decode(errors="replace")


SAVED_AS = "SAVED AS "
# An earlier run's file beside the score files: its name, date and time.
EARLIER_NAME = re.compile(r"^!BANNAB\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d(-\d+)?\.QX1$")


def one_round(korvela, folder, who, stop, programs):
    """Runs one round; returns (lost, problems, the spread of the stop in s)."""
    names = logins(who, programs)
    lessons = Lessons(Lesson(korvela, folder, ["--scores-dir", folder]) for _ in names)
    problems = []
    try:
        pty_lessons.sign_in(lessons, names, SECTION)
        started = time.perf_counter()
        if stop == "f10":
            lessons.send_all(F10)
        else:
            for lesson in lessons.all:
                lesson.hang_up()
        spread = time.perf_counter() - started
        shown = {}
        if stop == "f10":
            lessons.wait_row(5, "TEACHER'S MENU")
            for lesson in lessons.all:
                shown[lesson] = lesson.row(23)
            lessons.send_all(b"1\r")
        statuses = lessons.wait_ended()
        if any(status != 0 for status in statuses):
            problems.append("exit statuses %s" % sorted(set(statuses)))
    finally:
        lessons.close()

    on_disk = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith("."):
            problems.append("left behind: %s" % name)
        elif os.path.isfile(path) and name.startswith("!"):
            on_disk[name] = whose(path)
    if os.path.exists(os.path.join(folder, "earlier")):
        problems.append("an earlier/ folder was made")

    lost = 0
    if who == "one":
        # Her programs' files: one under her name, and those another of her
        # programs replaced kept beside it under their date and time.
        student = names[0] + SECTION
        if on_disk.get(BASE_NAME) != student:
            lost = programs  # nothing of hers where it belongs
            problems.append("%s holds %r" % (BASE_NAME, on_disk.get(BASE_NAME)))
        for name, holder in on_disk.items():
            if name != BASE_NAME and not (EARLIER_NAME.match(name) and holder == student):
                problems.append("another file %s (%r) for one student" % (name, holder))
        return lost, problems, spread

    for lesson, login in zip(lessons.all, names):
        student = login + SECTION
        line = shown.get(lesson, "")
        if line.startswith(SAVED_AS):
            name = line[len(SAVED_AS):].split(":", 1)[0]
        elif stop == "f10":
            name = BASE_NAME
        else:  # no screen left to read: anywhere in the folder
            name = next((n for n, holder in on_disk.items() if holder == student), None)
        if name is None or on_disk.get(name) != student:
            lost += 1
    for name, holder in on_disk.items():
        if holder is None:
            problems.append("%s is not a whole score file" % name)
    if len(on_disk) != programs:
        problems.append("%d files for %d students" % (len(on_disk), programs))
    return lost, problems, spread


def saving_times(korvela, folder, programs):
    """Classmates stopped by F10 at one moment: for each program, the seconds
    from its F10 to its teacher's menu (the lesson's own pauses included)."""
    names = logins("classmates", programs)
    lessons = Lessons(Lesson(korvela, folder, ["--scores-dir", folder]) for _ in names)
    try:
        pty_lessons.sign_in(lessons, names, SECTION)
        sent = {}
        for lesson in lessons.all:
            os.write(lesson.master, F10)
            sent[lesson] = time.perf_counter()
        reached = {}

        def at_menu(lesson):
            if lesson not in reached and lesson.row(5).startswith("TEACHER'S MENU"):
                reached[lesson] = time.perf_counter()
            return lesson in reached

        lessons.wait("the teacher's menu", at_menu)
        lessons.send_all(b"1\r")
        lessons.wait_ended()
    finally:
        lessons.close()
    return sorted(reached[lesson] - sent[lesson] for lesson in lessons.all)


def timing(korvela, counts):
    """The figures at each class size, a local folder and a network one side
    by side, measured in one run."""
    print("F10 to the teacher's menu, seconds (median / slowest); the lesson's own pauses are 2.66 s", flush=True)
    print("%9s  %17s  %17s  %s" % ("programs", "local", "sshfs", "ratio of medians"), flush=True)
    work = tempfile.mkdtemp(prefix="korvela-classmates-")
    systems = {}
    try:
        for kind in ("local", "sshfs"):
            try:
                systems[kind] = FILE_SYSTEMS[kind](work)
            except Skip as skip:
                print("(no %s: %s)" % (kind, skip), flush=True)
        for count in counts:
            figures = {}
            for kind, system in systems.items():
                folder = os.path.join(system.root, "timed-%d" % count)
                os.mkdir(folder)
                times = saving_times(korvela, folder, count)
                figures[kind] = (times[len(times) // 2], times[-1])
                shutil.rmtree(folder, ignore_errors=True)
            cells = ["%8.2f / %6.2f" % figures[kind] if kind in figures else "%17s" % "-" for kind in ("local", "sshfs")]
            ratio = "%.2f" % (figures["sshfs"][0] / figures["local"][0]) if len(figures) == 2 else "-"
            print("%9d  %s  %s  %s" % (count, cells[0], cells[1], ratio), flush=True)
    finally:
        for system in systems.values():
            system.close()
        shutil.rmtree(work, ignore_errors=True)


def lesson_alone(korvela, folder, login):
    """One program signs in, stops with F10 and leaves; the exit status."""
    lessons = Lessons([Lesson(korvela, folder, ["--scores-dir", folder])])
    try:
        pty_lessons.sign_in(lessons, [login], SECTION)
        lessons.send_all(F10)
        lessons.wait_row(5, "TEACHER'S MENU")
        lessons.send_all(b"1\r")
        return lessons.wait_ended()[0]
    finally:
        lessons.close()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def stick_round(korvela, folder):
    """On a USB stick: a login with characters FAT refuses is saved under a
    name it takes, and the same student's next run keeps the first file
    beside it under its date and time.  One program at a time: fusefat
    garbles its own directories when several write at once."""
    problems = []
    login = 'AN:NA?"'
    if lesson_alone(korvela, folder, login) != 0:
        problems.append("the first lesson did not end with status 0")
    saved = os.path.join(folder, "!BAN_NA.QX1")
    if not os.path.exists(saved):
        return ["no !BAN_NA.QX1 on the stick: %s" % sorted(os.listdir(folder))]
    first = read_bytes(saved)
    if not first.startswith(b"!BAN:NA.QX1   ") or (login + SECTION).encode() + b"\r\n" not in first:
        problems.append("the file's first line: %r" % first.split(b"\r\n")[0])
    # The next run of the same student, at another second.
    second_then = int(time.time())
    while int(time.time()) == second_then:
        time.sleep(0.02)
    if lesson_alone(korvela, folder, login) != 0:
        problems.append("the second lesson did not end with status 0")
    earlier = sorted(name for name in os.listdir(folder) if name.startswith("!BAN_NA.") and name != "!BAN_NA.QX1")
    if len(earlier) != 1 or read_bytes(os.path.join(folder, earlier[0])) != first:
        problems.append("beside it: %s, not the first file byte for byte" % earlier)
    elif not re.match(r"^!BAN_NA\.\d{4}-\d\d-\d\d\.\d\d-\d\d-\d\d\.QX1$", earlier[0]):
        problems.append("the earlier file is named %s" % earlier[0])
    if read_bytes(saved) == first or len(read_bytes(saved).split(b"\r\n")) != 23:
        problems.append("the second run's file is not in the first one's place")
    left = [name for name in os.listdir(folder) if name.startswith(".")]
    if left:
        problems.append("left behind: %s" % left)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("korvela")
    parser.add_argument("--fs", choices=sorted(FILE_SYSTEMS), default="local")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--programs", type=int, default=32)
    parser.add_argument("--stop", choices=("f10", "hangup", "both"), default="both")
    parser.add_argument("--who", choices=("classmates", "one", "both"), default="both")
    parser.add_argument("--count-only", action="store_true", help="report the losses, never fail")
    parser.add_argument("--timing", metavar="N,N,...", help="print how long saves take at these class sizes")
    options = parser.parse_args()
    korvela = os.path.abspath(options.korvela)
    if options.timing:
        timing(korvela, [int(n) for n in options.timing.split(",")])
        return 0

    work = tempfile.mkdtemp(prefix="korvela-classmates-")
    file_system = None
    failed = False
    try:
        try:
            file_system = FILE_SYSTEMS[options.fs](work)
        except Skip as skip:
            print("SKIP %s: %s" % (options.fs, skip), flush=True)
            return SKIPPED
        if options.fs == "fat":
            folder = os.path.join(file_system.root, "stick")
            os.mkdir(folder)
            problems = stick_round(korvela, folder)
            print("%s a login FAT refuses, and an earlier run kept, on a FAT stick%s"
                  % ("FAIL" if problems else "PASS", "".join("\n  " + p for p in problems)), flush=True)
            return 1 if problems else 0
        kinds = [(who, stop) for who in ("classmates", "one") if options.who in (who, "both")
                 for stop in ("f10", "hangup") if options.stop in (stop, "both")]
        for who, stop in kinds:
            lost_total = 0
            spreads = []
            for round_number in range(options.rounds):
                folder = os.path.join(file_system.root, "%s-%s-%d" % (who, stop, round_number))
                os.mkdir(folder)
                lost, problems, spread = one_round(korvela, folder, who, stop, options.programs)
                lost_total += lost
                spreads.append(spread)
                if lost or problems:
                    print("  round %d: %d lost; %s" % (round_number + 1, lost, "; ".join(problems)), flush=True)
                    failed = failed or not options.count_only
                shutil.rmtree(folder, ignore_errors=True)
            spreads.sort()
            print("%s %s, %s on %s: %d of %d files lost in %d rounds (the stop reached all %d programs within "
                  "1 ms in %d rounds; %.2f ms at the median, %.2f ms at most)"
                  % ("FAIL" if lost_total and not options.count_only else "PASS", who, stop, options.fs,
                     lost_total, options.programs * options.rounds, options.rounds, options.programs,
                     sum(1 for s in spreads if s <= 0.001), spreads[len(spreads) // 2] * 1000, spreads[-1] * 1000),
                  flush=True)
    except Failure as failure:
        print("FAIL %s" % failure, flush=True)
        failed = True
    finally:
        if file_system is not None:
            file_system.close()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
