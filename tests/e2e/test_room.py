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
import time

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
    os.makedirs(own, exist_ok=True)
    shutil.chown(own, user, user)
    ended = os.path.join(own, "ended")
    if os.path.exists(ended):
        os.remove(ended)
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


def make_room(room):
    """The users, the class folder as the README makes one, and the
    system-wide settings that every lesson and report reads; returns the
    folder and the settings' config folder."""
    os.chmod(room, 0o755)
    make_users()
    folder = os.path.join(room, "class")
    os.mkdir(folder)
    shutil.chown(folder, USERS["teacher"], TEACHERS)
    os.chmod(folder, 0o3773)
    config_dirs = os.path.join(room, "xdg")
    os.makedirs(os.path.join(config_dirs, "korvela"))
    with open(os.path.join(config_dirs, "korvela", "settings"), "w") as f:
        f.write("# the class folder, mounted on every machine\nscores-dir = %s\n" % folder)
    os.chmod(os.path.join(config_dirs, "korvela", "settings"), 0o644)
    return folder, config_dirs


def test_two_students_share_one_class_folder_and_the_teacher_reads_both():
    room = tempfile.mkdtemp(prefix="korvela-room-")
    try:
        folder, config_dirs = make_room(room)
        teacher = USERS["teacher"]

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


ANNAS_LINE_1 = "!BANNA.QX1    %s    09:05:07      ANNAOPB\r\n"


def plant(path, data, who="ben"):
    """A file `who` makes in the class folder, as his own (umask 022: one
    everybody may read)."""
    with subprocess.Popen(["runuser", "-u", USERS[who], "--", "sh", "-c", "umask 022; cat > " + shlex.quote(path)],
                          stdin=subprocess.PIPE) as planting:
        planting.communicate(data.encode())
    expect(planting.returncode == 0, f"{who} could not plant {path}")


def test_nothing_a_classmate_plants_under_her_name_stops_her_save():
    """A classmate's files under her name, however like hers they look, are
    his: her save takes the next free name and says so, and his stay."""
    demo = ANNAS_LINE_1 % "12-24-2026" + "OVERALL SCORES FOR ANNA:  9\r\n" * 21
    cases = (
        ("his copy of her line 1, readable by all", {"!BANNA.QX1": demo}, "!BANNA-2.QX1"),
        ("an empty file", {"!BANNA.QX1": ""}, "!BANNA-2.QX1"),
        ("a '/' in the date field", {"!BANNA.QX1": demo.replace("12-24-2026", "12/24/2026")}, "!BANNA-2.QX1"),
        ("every numbered name, empty", {("!BANNA.QX1" if n == 1 else "!BANNA-%d.QX1" % n): "" for n in range(1, 1000)},
         None),
    )
    for what, planted, saved_as in cases:
        room = tempfile.mkdtemp(prefix="korvela-room-")
        try:
            folder, config_dirs = make_room(room)
            for name, data in planted.items():
                if len(planted) > 1:  # many: made at once, as his
                    with open(os.path.join(folder, name), "w") as f:
                        f.write(data)
                    shutil.chown(os.path.join(folder, name), USERS["ben"], USERS["ben"])
                else:
                    plant(os.path.join(folder, name), data)
            status, notice = lesson_as("anna", "ANNA", "OPB", room, config_dirs)
            expect(status == "0", f"{what}: her lesson ended with {status}: {notice}")
            said = notice[0].strip()
            expect(said.startswith("SAVED AS !BANNA-") and said.endswith(": THE NAME WAS ANOTHER STUDENT'S."),
                   f"{what}: the teacher's menu said {notice}")
            name = said[len("SAVED AS "):said.index(":")]
            expect(saved_as is None or name == saved_as, f"{what}: saved as {name}")
            path = os.path.join(folder, name)
            info = os.stat(path)
            expect(pwd.getpwuid(info.st_uid).pw_name == USERS["anna"] and info.st_mode & 0o777 == 0o640,
                   f"{what}: {name} is {oct(info.st_mode)}, {pwd.getpwuid(info.st_uid).pw_name}'s")
            expect("OVERALL SCORES FOR ANNA:  0" in open(path, encoding="latin-1").read(), f"{what}: {name}")
            for planted_name, data in planted.items():
                with open(os.path.join(folder, planted_name), "rb") as f:
                    expect(f.read() == data.encode(), f"{what}: {planted_name} changed")
        finally:
            remove_users()
            shutil.rmtree(room, ignore_errors=True)


def test_her_earlier_files_are_hers_and_the_teachers_alone():
    """Her next run keeps the first run's file beside the score files, hers
    and the teachers' group's only: a classmate can neither read, remove nor
    rename it, and an earlier/ he planted (a link to a folder of his, or a
    folder everyone may write to) is never used; the teacher's report reads
    both runs."""
    for planted in ("a link", "a folder for all"):
        room = tempfile.mkdtemp(prefix="korvela-room-")
        try:
            folder, config_dirs = make_room(room)
            loot = os.path.join(room, "ben", "loot")
            os.makedirs(loot)
            shutil.chown(loot, USERS["ben"], USERS["ben"])
            os.chmod(loot, 0o777)  # where anyone's files may come
            shutil.chown(os.path.dirname(loot), USERS["ben"], USERS["ben"])
            earlier = os.path.join(folder, "earlier")
            if planted == "a link":
                sh("ln", "-s", loot, earlier, user=USERS["ben"])
            else:
                sh("sh", "-c", "mkdir %s && chmod 777 %s" % (earlier, earlier), user=USERS["ben"])
            expect(os.path.lexists(earlier), f"{planted}: ben could not plant earlier/")
            first_second = None
            for run in (1, 2):
                if run == 2:  # her next run, at another second
                    while int(time.time()) == first_second:
                        time.sleep(0.05)
                status, notice = lesson_as("anna", "ANNA", "OPB", room, config_dirs)
                first_second = int(time.time())
                expect(status == "0" and notice[0].strip() == "SCORES SAVED TO:", f"{planted}, run {run}: {notice}")
            kept = [name for name in os.listdir(folder) if name.startswith("!BANNA.") and name != "!BANNA.QX1"]
            expect(len(kept) == 1, f"{planted}: beside her file: {sorted(os.listdir(folder))}")
            expect(os.listdir(loot) == [] and (planted == "a link" or os.listdir(earlier) == []),
                   f"{planted}: ben's earlier/ received {os.listdir(loot) or os.listdir(earlier)}")
            for name in ("!BANNA.QX1", kept[0]):
                path = os.path.join(folder, name)
                info = os.stat(path)
                expect(pwd.getpwuid(info.st_uid).pw_name == USERS["anna"] and grp.getgrgid(info.st_gid).gr_name ==
                       TEACHERS and info.st_mode & 0o777 == 0o640, f"{name}: {oct(info.st_mode)}")
                ben = USERS["ben"]
                expect(sh("cat", path, user=ben).returncode != 0, f"ben read {name}")
                sh("rm", "-f", path, user=ben)
                sh("mv", "-f", path, os.path.join(folder, "!BBEN.QX1"), user=ben)
                expect(os.path.isfile(path), f"ben removed or renamed {name}")
                expect(sh("cat", path, user=USERS["teacher"]).returncode == 0, f"the teacher cannot read {name}")
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": room, "XDG_CONFIG_DIRS": config_dirs,
                   "LANG": "C.UTF-8"}
            done = sh(KORVELA, "report", user=USERS["teacher"], env=env, cwd=room)
            expect(done.returncode == 0 and "1 other run of a student not counted" in " ".join(done.stdout.split()),
                   f"{planted}: the report: {done.stdout} {done.stderr}")
            expect(sh("rm", os.path.join(folder, kept[0]), user=USERS["teacher"]).returncode == 0,
                   "the teacher cannot remove her earlier file")
        finally:
            remove_users()
            shutil.rmtree(room, ignore_errors=True)


if __name__ == "__main__":
    if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("runuser"):
        print("skipped: making users needs root, useradd and runuser")
        sys.exit(SKIP)
    KORVELA = program_for_other_users(KORVELA)
    sys.exit(run_tests(globals()))
