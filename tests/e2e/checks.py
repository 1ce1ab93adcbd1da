"""What the end-to-end scripts share: a failed check, running every check
of a script (one failure does not hide the others), and the quickest whole
run of the lesson."""

import os


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def run_checks(checks):
    """`checks`: (name, callable) pairs, run in order.  Returns the exit status."""
    failed = 0
    for name, check in checks:
        try:
            check()
            print("PASS", name, flush=True)
        except Exception as error:  # a failed check or a crash: both fail the test
            failed += 1
            print("FAIL", name, flush=True)
            print("  ", str(error).replace("\n", "\n   "), flush=True)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


def named_tests(namespace):
    """The functions called test_* of a module, in name order."""
    return [(name, value) for name, value in sorted(namespace.items()) if name.startswith("test_")]


def run_tests(namespace):
    """Runs the test_ functions in `namespace` by name; the exit status."""
    return run_checks(named_tests(namespace))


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
