"""The command line: the options, and what korvela says when it cannot run.

usage: test_command_line.py path/to/korvela
"""

import atexit
import os
import pwd
import shlex
import shutil
import subprocess
import sys
import tempfile

from checks import Skip, expect, program_for_other_users, run_tests, stop_at_the_title_and_leave
from test_terminal import Terminal

KORVELA = os.path.abspath(sys.argv[1])  # then --only=TEST or --except=TEST, if any
EXAMPLE_TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "week-texts.txt")


def run(*args, env_changes=None, cwd=None, as_user=None, program=None, wrapper=()):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "KORVELA_SCORES_DIR")}
    # As the X tests do: no session bus, whether or not this machine would start one.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/korvela-tests-have-no-session-bus"
    env.update(env_changes or {})
    return subprocess.run([*wrapper, program or KORVELA, *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120, cwd=cwd, user=as_user)


def expect_one_line(done, *words):
    expect(done.returncode == 1, f"ended with {done.returncode}: {done.stderr!r}")
    expect(done.stderr.startswith("korvela: ") and done.stderr.count("\n") == 1, f"said {done.stderr!r}")
    for word in words:
        expect(word in done.stderr, f"said {done.stderr!r}, without {word!r}")


def normal_user():
    """Who to run as so that file permissions count: ourselves, or nobody when root."""
    return pwd.getpwnam("nobody").pw_uid if os.geteuid() == 0 else None


def test_help_and_version():
    for option in ("--help", "-h"):
        done = run(option)
        expect(done.returncode == 0 and done.stdout.startswith("Usage: korvela [OPTION]...\n") and not done.stderr,
               f"{option} gave {done!r}")
        expect("--scores-in-documents" in done.stdout and "-V, --version" in done.stdout, f"{option} lists too little")
    for option in ("--version", "-V"):
        done = run(option)
        expect(done.returncode == 0 and done.stdout.startswith("korvela ") and not done.stderr, f"{option} gave {done!r}")
        expect(done.stdout.split("\n")[0].split(" ")[1][0].isdigit(), f"{option} gave no version number")


def test_an_unknown_argument_is_refused_with_a_pointer_to_help():
    for args, first in ((["--bogus"], "unknown option '--bogus'"), (["lesson"], "unexpected argument 'lesson'"),
                        (["--terminal", "-x"], "unknown option '-x'"), (["--window=no"], "option '--window' takes no value")):
        done = run(*args)
        expect(done.returncode == 2, f"{args} ended with {done.returncode}")
        expect(done.stderr == f"korvela: {first}\nTry 'korvela --help' for more information.\n",
               f"{args} said {done.stderr!r}")
        expect(done.stdout == "", f"{args} wrote {done.stdout!r} to standard output")


def test_no_display_and_no_terminal_says_so():
    done = run()
    expect(done.returncode == 1, f"ended with {done.returncode}")
    expect(done.stderr.count("\n") == 1 and "terminal" in done.stderr, f"said {done.stderr!r}")
    done = run("--window")
    expect(done.returncode == 1, f"--window without a display ended with {done.returncode}")
    expect(done.stderr.startswith("korvela: ") and done.stderr.count("\n") == 1, f"--window said {done.stderr!r}")


def test_a_score_folder_that_cannot_be_written_stops_korvela_before_any_lesson():
    with tempfile.TemporaryDirectory() as top:
        os.chmod(top, 0o755)  # nobody must reach the folders inside
        read_only = os.path.join(top, "read-only")
        os.mkdir(read_only, 0o555)
        missing = os.path.join(top, "missing")
        cases = [
            ((), {}, read_only, "Permission denied"),  # the current directory
            (("--scores-dir", read_only), {}, top, "Permission denied"),
            ((f"--scores-dir={missing}",), {}, top, "no such folder"),
            ((), {"KORVELA_SCORES_DIR": read_only}, top, "Permission denied"),
            (("--scores-dir", os.path.join(top, "..", os.path.basename(top), "read-only")), {}, top,
             "Permission denied"),
        ]
        user = normal_user()
        program = program_for_other_users(KORVELA) if user is not None else KORVELA
        for args, env, cwd, reason in cases:
            done = run("--terminal", *args, env_changes=env, cwd=cwd, as_user=user, program=program)
            folder = missing if "missing" in " ".join(args) else read_only
            wanted = f"korvela: cannot keep score files in '{folder}': {reason}\n"
            expect(done.returncode == 2, f"{args} {env} ended with {done.returncode}: {done.stderr!r}")
            expect(done.stderr == wanted, f"{args} {env} said {done.stderr!r}, not {wanted!r}")
            expect(os.listdir(read_only) == [], "something was written into the read-only folder")


def test_a_faulty_texts_file_is_reported_before_anything_starts():
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "week.txt")
        with open(path, "wb") as f:
            f.write(b"CAF\xc3\x89 WORDS\n" + b"".join(b"WORD %d\n" % i for i in range(1, 10)))
        # No terminal and no display: the file is checked before either is
        # looked for, and nothing else is said.
        done = run("--texts", path)
        expect(done.returncode == 2, f"ended with {done.returncode}")
        expect(done.stdout == "", f"said {done.stdout!r} on standard output")
        expect(done.stderr == f"{path}:1: \u00c9 in column 4 is an accented letter, which the board cannot show: "
               "type E instead\n"
               f"{path}:1: the text has 9 lines after its title; it needs exactly 10\n", f"said {done.stderr!r}")
        missing = os.path.join(directory, "none.txt")
        done = run("--texts", missing)
        expect(done.returncode == 2 and done.stderr == f"{missing}: cannot be read: No such file or directory\n",
               f"a missing file gave {done!r}")
        done = run("--texts")
        expect(done.returncode == 2 and done.stderr == "korvela: option '--texts' needs a FILE\n"
               "Try 'korvela --help' for more information.\n",
               f"--texts alone gave {done!r}")
        expect(os.listdir(directory) == ["week.txt"], f"left {os.listdir(directory)}")


def test_a_good_texts_file_goes_on_to_look_for_a_terminal():
    done = run("--texts", EXAMPLE_TEXTS)
    expect(done.returncode == 1 and "terminal" in done.stderr, f"ended with {done!r}")


_reserved_display = []


def unused_display():
    """A display number no X server has, held as ours with the lock file an
    X server takes, so that no server started meanwhile (another test's
    Xvfb -displayfd) can take it; the lock goes when this script ends."""
    if not _reserved_display:
        number = 169
        while True:
            lock = "/tmp/.X%d-lock" % number
            try:
                descriptor = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                number += 1
                continue
            with os.fdopen(descriptor, "w") as file:
                file.write("%10d\n" % os.getpid())
            if os.path.exists("/tmp/.X11-unix/X%d" % number):  # a server without its lock file
                os.unlink(lock)
                number += 1
                continue
            atexit.register(os.unlink, lock)
            _reserved_display.append(":%d" % number)
            break
    return _reserved_display[0]


def test_a_display_that_is_set_but_does_not_answer_is_named():
    display = unused_display()
    done = run("--window", env_changes={"DISPLAY": display})
    expect_one_line(done, "DISPLAY=" + display)
    expect("not set" not in done.stderr, f"said {done.stderr!r}")


def test_window_without_the_window_module_says_so_in_one_line():
    with tempfile.TemporaryDirectory() as alone:
        program = shutil.copy(KORVELA, alone)
        done = run("--window", env_changes={"DISPLAY": unused_display()}, program=program)
        expect_one_line(done, "window module", os.path.join(alone, "korvela-window.so"))

    # Installed: the program in its folder, the module in the library folder
    # the message names second.
    with tempfile.TemporaryDirectory() as prefix:
        os.mkdir(os.path.join(prefix, "bin"))
        program = shutil.copy(KORVELA, os.path.join(prefix, "bin"))
        done = run("--window", env_changes={"DISPLAY": unused_display()}, program=program)
        installed = done.stderr.rstrip(")\n").rsplit(" nor ", 1)[-1]
        expect(installed.startswith(prefix + "/") and installed.endswith("/korvela/korvela-window.so"),
               f"the installed place is {installed!r}")
        os.makedirs(os.path.dirname(installed))
        shutil.copy(os.path.join(os.path.dirname(KORVELA), "korvela-window.so"), installed)
        done = run("--window", env_changes={"DISPLAY": unused_display()}, program=program)
        expect_one_line(done, "cannot open a window on DISPLAY=")


def test_window_without_the_sdl2_runtime_says_so_in_one_line():
    # The library is made unreadable in a private mount namespace, as if it
    # were missing; where such namespaces are not allowed there is nothing to try.
    library = next((path for path in ("/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0", "/usr/lib/libSDL2-2.0.so.0")
                    if os.path.exists(path)), None)
    module = os.path.join(os.path.dirname(KORVELA), "korvela-window.so")
    probe = subprocess.run(["unshare", "-rm", "true"], capture_output=True) if shutil.which("unshare") else None
    if library is None or not os.path.exists(module) or probe is None or probe.returncode != 0:
        raise Skip("no SDL2 library, no window module or no private mount namespace here")
    script = 'mount --bind /dev/null "$1" && shift && exec "$@"'
    done = run("--window", env_changes={"DISPLAY": unused_display()},
               wrapper=("unshare", "-rm", "sh", "-c", script, "sh", library))
    expect_one_line(done, "cannot load the window module", "libSDL2")


def test_scores_in_documents_go_to_the_desktops_documents_folder():
    """F10 at the title screen, then "1": the score file !.QX1 is saved in
    "korvela scores" in the documents folder that user-dirs.dirs names."""
    for dirs, documents in ((None, "Documents"), ('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n', "Dokumente")):
        with tempfile.TemporaryDirectory(prefix="korvela-home-") as home, \
                tempfile.TemporaryDirectory(prefix="korvela-cwd-") as cwd:
            if dirs:
                os.makedirs(os.path.join(home, ".config"))
                with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as file:
                    file.write(dirs)
            ended = os.path.join(cwd, "ended")
            command = (f"env -u XDG_CONFIG_HOME -u KORVELA_SCORES_DIR HOME={shlex.quote(home)} "
                       f"{shlex.quote(KORVELA)} --terminal --scores-in-documents; echo $? > {ended}")
            terminal = Terminal(80, 25, command, cwd)
            try:
                status = stop_at_the_title_and_leave(terminal, ended)
            finally:
                terminal.close()
            saved = os.path.join(home, documents, "korvela scores", "!.QX1")
            expect(status == "0", f"korvela ended with {status}")
            expect(os.path.isfile(saved), f"no {saved}; the home holds {list(os.walk(home))}")
            expect(not os.path.exists(os.path.join(cwd, "!.QX1")), "the score file landed in the current folder")


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
