"""What the end-to-end scripts share: a failed check, a check that cannot
run here, running every check of a script (one failure does not hide the
others), and the quickest whole run of the lesson."""

import atexit
import os
import shutil
import sys
import tempfile

# The exit status ctest counts as skipped (SKIP_RETURN_CODE): a script none
# of whose checks could run here.
SKIPPED = 77


class Skip(Exception):
    """Raised by a check that needs what this machine cannot give (root, a
    library, a kernel feature); the message says what."""


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def program_for_other_users(program):
    """A copy of the program that other users can run, in a folder of its
    own that everyone may enter, removed when the script ends: the build
    may stand in a folder only its owner may enter (a mktemp -d one, say),
    where a test that switches users could not reach it."""
    folder = tempfile.mkdtemp(prefix="korvela-program-")
    atexit.register(shutil.rmtree, folder, True)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    return copy


def run_checks(checks):
    """`checks`: (name, callable) pairs, run in order.  Returns the exit
    status: 1 when a check failed, SKIPPED when every check was skipped."""
    failed = skipped = 0
    for name, check in checks:
        try:
            check()
            print("PASS", name, flush=True)
        except Skip as why:
            skipped += 1
            print(f"SKIP {name}: {why}", flush=True)
        except Exception as error:  # a failed check or a crash: both fail the test
            failed += 1
            print("FAIL", name, flush=True)
            print("  ", str(error).replace("\n", "\n   "), flush=True)
    print(f"{len(checks) - failed - skipped} passed, {skipped} skipped, {failed} failed")
    if failed:
        return 1
    return SKIPPED if checks and skipped == len(checks) else 0


def named_tests(namespace):
    """The functions called test_* of a module, in name order."""
    return [(name, value) for name, value in sorted(namespace.items()) if name.startswith("test_")]


def chosen(tests):
    """The (name, test) pairs the command line asks for: `--only=NAME` or
    `--except=NAME` (after the script's own arguments) keeps only that test
    or all but it, so that a test that may be skipped can be a ctest test
    of its own."""
    for argument in sys.argv[1:]:
        if argument.startswith("--only="):
            tests = [(n, t) for n, t in tests if n == argument[len("--only="):]]
        elif argument.startswith("--except="):
            tests = [(n, t) for n, t in tests if n != argument[len("--except="):]]
    if not tests:
        sys.exit("no such test: " + " ".join(sys.argv[1:]))
    return tests


def run_tests(namespace):
    """Runs the chosen test_ functions in `namespace` by name; the exit status."""
    return run_checks(chosen(named_tests(namespace)))


def stop_at_the_title_and_leave(terminal, ended):
    """F10 at the title screen, then "1" at the teacher's menu: the quickest
    whole run, which saves the score file !.QX1.  `ended` is the file the
    terminal's command writes the exit status to; returns that status."""
    terminal.wait("the title screen", lambda: any("PRESS S TO START" in line for line in terminal.lines()))
    terminal.keys("F10")
    terminal.wait_text(21, 1, "YOUR CHOICE: ? ")
    terminal.type("1")
    terminal.keys("Enter")
    terminal.wait("the end of the program", lambda: os.path.exists(ended) and open(ended).read().strip())
    return open(ended).read().strip()
