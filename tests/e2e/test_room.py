"""A computer room: two students, each a user of their own, save into one
shared class folder that the system-wide settings file names, and the
teacher's `korvela report` with no folder reads both files.

The folder is as the README sets one up: the teacher's, in the teachers'
group, with the group id kept for new files and the sticky bit (mode 3773:
all for the teachers, -wx for everyone else), and students whose umask is
027.
So a student may add a file, but may neither list the folder nor read,
replace or remove a classmate's file.

The system's config folder is a temporary one (XDG_CONFIG_DIRS), so
nothing in /etc is touched.  The users and groups are made for the test and
removed after it.  Needs root; otherwise it is skipped (exit status 77).

usage: test_room.py path/to/korvela
"""

import grp
import os
import pwd
import shlex
import shutil
import subprocess
import sys
import tempfile

from checks import expect, program_for_other_users, run_tests
from test_terminal import Terminal

KORVELA = os.path.abspath(sys.argv[1])  # then a copy the test's users can run (below)
SKIP = 77
TAG = "kv%d" % os.getpid()
TEACHERS = TAG + "t"
USERS = {"teacher": TAG + "teach", "anna": TAG + "anna", "ben": TAG + "ben"}


def sh(*args, user=None, env=None, cwd="/"):
    """A command, as `user` when given (runuser keeps no root rights)."""
    words = (["runuser", "-u", user, "--"] if user else []) + list(args)
    return subprocess.run(words, capture_output=True, text=True, timeout=60, env=env, cwd=cwd)


def make_users():
    subprocess.run(["groupadd", TEACHERS], check=True, capture_output=True)
    subprocess.run(["useradd", "--no-create-home", "--shell", "/bin/sh", "--user-group", "-G", TEACHERS,
                    USERS["teacher"]], check=True, capture_output=True)
    for who in ("anna", "ben"):
        subprocess.run(["useradd", "--no-create-home", "--shell", "/bin/sh", "--user-group", USERS[who]],
                       check=True, capture_output=True)


def remove_users():
    for name in USERS.values():
        done = subprocess.run(["userdel", name], capture_output=True, text=True)
        if done.returncode not in (0, 6):  # 6: there was no such user
            print(f"cannot remove the test's user {name}: {done.stderr.strip()}", flush=True)
    subprocess.run(["groupdel", TEACHERS], capture_output=True)


def lesson_as(who, login, section, room, config_dirs):
    """The student signs in and presses F10 at the directions; "1" ends the
    lesson.  Returns the exit status and the teacher's menu's rows 23 and 24."""
    user = USERS[who]
    own = os.path.join(room, who)
    os.makedirs(own)
    shutil.chown(own, user, user)
    ended = os.path.join(own, "ended")
    inner = (f"umask 027; env -u KORVELA_SCORES_DIR -u XDG_CONFIG_HOME HOME={shlex.quote(own)} "
             f"XDG_CONFIG_DIRS={shlex.quote(config_dirs)} {shlex.quote(KORVELA)} --terminal; "
             f"echo $? > {shlex.quote(ended)}")
    terminal = Terminal(80, 25, "runuser -u %s -- sh -c %s" % (user, shlex.quote(inner)), own)
    try:
        terminal.wait("the title screen", lambda: any("PRESS S TO START" in line for line in terminal.lines()))
        terminal.type("S")
        terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
        terminal.type(login)
        terminal.keys("Enter")
        terminal.wait_text(10, 2, "WRITE YOUR SECTION")
        terminal.type(section)
        terminal.keys("Enter")
        terminal.wait_text(21, 1, "PRESS Z TO CONTINUE.")
        terminal.keys("F10")
        terminal.wait_text(21, 1, "YOUR CHOICE: ? ")
        notice = terminal.lines()[22:24]
        terminal.type("1")
        terminal.keys("Enter")
        terminal.wait("the end of the lesson", lambda: os.path.exists(ended) and open(ended).read().strip())
        return open(ended).read().strip(), notice
    finally:
        terminal.close()


def test_two_students_share_one_class_folder_and_the_teacher_reads_both():
    room = tempfile.mkdtemp(prefix="korvela-room-")
    try:
        os.chmod(room, 0o755)
        make_users()
        teacher = USERS["teacher"]
        # The class folder, as the README makes one.
        folder = os.path.join(room, "class")
        os.mkdir(folder)
        shutil.chown(folder, teacher, TEACHERS)
        os.chmod(folder, 0o3773)
        # The system-wide settings that every lesson and report reads.
        config_dirs = os.path.join(room, "xdg")
        os.makedirs(os.path.join(config_dirs, "korvela"))
        with open(os.path.join(config_dirs, "korvela", "settings"), "w") as f:
            f.write("# the class folder, mounted on every machine\nscores-dir = %s\n" % folder)
        os.chmod(os.path.join(config_dirs, "korvela", "settings"), 0o644)

        for who, login, section in (("anna", "ANNA", "OPB"), ("ben", "BEN", "OPA")):
            status, notice = lesson_as(who, login, section, room, config_dirs)
            expect(status == "0", f"{who}'s lesson ended with {status}")
            expect(notice[0].strip() == "SCORES SAVED TO:" and notice[1].strip().endswith(
                "/class/!" + section[-1] + login + ".QX1"), f"{who}'s teacher's menu said {notice}")
        anna, ben = os.path.join(folder, "!BANNA.QX1"), os.path.join(folder, "!ABEN.QX1")
        for path, who in ((anna, "anna"), (ben, "ben")):
            expect(os.path.isfile(path), f"no {path}")
            info = os.stat(path)
            expect(pwd.getpwuid(info.st_uid).pw_name == USERS[who], f"{path} is not {who}'s")
            expect(grp.getgrgid(info.st_gid).gr_name == TEACHERS, f"{path} is not in the teachers' group")

        # Neither student can list the folder, nor read, replace or remove the other's file.
        for who, other in (("anna", ben), ("ben", anna)):
            user = USERS[who]
            expect(sh("cat", other, user=user).returncode != 0, f"{who} read {other}")
            expect(sh("ls", folder, user=user).returncode != 0, f"{who} listed the folder")
            sh("rm", "-f", other, user=user)
            expect(os.path.isfile(other), f"{who} removed {other}")
            own = os.path.join(room, who, "mine")
            sh("sh", "-c", f"echo x > {shlex.quote(own)} && mv -f {shlex.quote(own)} {shlex.quote(other)}", user=user)
            expect("OVERALL SCORES FOR" in open(other).read(), f"{who} replaced {other}")

        # The teacher's report with no folder named: the one in the settings.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": room, "XDG_CONFIG_DIRS": config_dirs,
               "LANG": "C.UTF-8"}
        done = sh(KORVELA, "report", user=teacher, env=env, cwd=room)
        expect(done.returncode == 0, f"the report ended with {done.returncode}: {done.stderr}")
        lines = done.stdout.splitlines()
        expect(lines[0] == "CLASS REPORT: 2 files, all read" and lines[1].startswith(f"Read from {room}/class; made ")
               and lines[2] == "2 students, 2 with nothing done (in no mean)", f"report: {lines[:3]}")
        expect(any(line.startswith(" BEN ") for line in lines) and any(line.startswith(" ANNA ") for line in lines),
               done.stdout)
    finally:
        remove_users()
        shutil.rmtree(room, ignore_errors=True)


if __name__ == "__main__":
    if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("runuser"):
        print("skipped: making users needs root, useradd and runuser")
        sys.exit(SKIP)
    KORVELA = program_for_other_users(KORVELA)
    sys.exit(run_tests(globals()))
