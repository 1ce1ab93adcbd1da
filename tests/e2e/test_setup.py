#!/usr/bin/python3
"""run.sh as a newcomer meets it, on a fresh copy of the sources: a broken
source file shows the compiler's error; --deb makes the package; as root, a
build folder left by a root build is explained to a normal user, and one
made under sudo is handed back; and the lesson started from another folder
writes its score file in that folder, not in the clone.

usage: test_setup.py path/to/korvela (not used: run.sh builds its own)
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from checks import run_checks, stop_at_the_title_and_leave
from test_terminal import Terminal

REPO = Path(__file__).resolve().parents[2]
TIMEOUT = 600  # a first build on a slow, busy machine
# Unoptimised and without the window: the checks are about run.sh's ways,
# not the program's speed, and the build is most of this test's time.
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color",
           KORVELA_RUN_CMAKE_OPTIONS="-DCMAKE_BUILD_TYPE=None -DKORVELA_WINDOW=OFF")
for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY", "SUDO_UID", "SUDO_GID", "KORVELA_SCORES_DIR"):
    ENV.pop(name, None)
NOBODY = 65534


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def copy_sources(target):
    """The files of the working tree that git would keep, as a clone has them
    (all but the build, where git is not installed: the tests do not need it)."""
    listed = None
    if shutil.which("git"):
        listed = subprocess.run(["git", "-C", str(REPO), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True)
    names = [n for n in listed.stdout.decode().split("\0") if n] if listed and listed.returncode == 0 else None
    if not names:
        # What .gitignore leaves out, score files of a lesson run here among them.
        shutil.copytree(REPO, target, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("build", ".git", "*.QX1", ".cache", "node_modules"))
        return
    for name in names:
        source = REPO / name
        if source.is_file():
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target / name)


def run_sh(clone, *args, cwd=None, user=None, env_changes=None):
    command = ["bash", str(clone / "run.sh"), *args]
    if user is not None:
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *command]
    env = dict(ENV, **(env_changes or {}))
    return subprocess.run(command, cwd=cwd or clone, env=env, capture_output=True, text=True, timeout=TIMEOUT,
                          stdin=subprocess.DEVNULL)


def chown_tree(root, uid):
    for path in [root, *root.rglob("*")]:
        os.lchown(path, uid, uid)


def check_broken_source_shows_the_compiler_error(clone):
    source = clone / "src/app/program.cpp"
    good = source.read_text()
    source.write_text(good + "\nthis line is not C++\n")
    try:
        done = run_sh(clone, "--version")
    finally:
        source.write_text(good)
    expect(done.returncode != 0, f"run.sh with a broken source ended with 0:\n{done.stderr}")
    expect("building korvela" in done.stderr, f"run.sh did not say what it does:\n{done.stderr}")
    expect("program.cpp" in done.stderr and "error" in done.stderr, f"no compiler error shown:\n{done.stderr}")
    expect("the build failed" in done.stderr.splitlines()[-1], f"last line: {done.stderr.splitlines()[-1]!r}")


# The tools ensure-packages.sh uses as a normal user, and stand-ins for apt's
# that answer for made-up packages (and refuse anything but a dry run).
PACKAGE_TOOLS = ["dirname", "dpkg-query", "grep", "id", "sed", "xargs", "awk"]
STAND_INS = {
    "apt-get": """#!/bin/sh
case " $* " in *" -s "*" --no-install-recommends "*) ;; *) echo "not a dry run: $*" >&2; exit 100 ;; esac
echo "Inst korvela-test-missing-one (1.0 Debian:12 [amd64])"
echo "Inst korvela-test-missing-two [0.9] (2.0 Debian:12 [all])"
""",
    "apt-cache": """#!/bin/sh
for wanted; do case $wanted in show | -*) continue ;; esac
  printf 'Package: %s\\nSize: 1500000\\nInstalled-Size: 2500\\n\\n' "${wanted%%:*}"; done
""",
    "sudo": "#!/bin/sh\nexit 100\n",
}


def check_deb_is_made_in_one_command(clone):
    """./run.sh --deb after a build of the program alone (the broken one
    above): the whole tree is built, then the package."""
    done = run_sh(clone, "--deb")
    expect(done.returncode == 0, f"run.sh --deb ended with {done.returncode}:\n{done.stderr}")
    deb = Path(done.stdout.strip())
    expect(deb.parent == clone / "build/package" and deb.is_file(), f"run.sh --deb printed {done.stdout!r}")
    fields = subprocess.run(["dpkg-deb", "--field", str(deb), "Package", "Version"], capture_output=True, text=True)
    expect(fields.stdout.startswith("Package: korvela\n"), f"the package's fields: {fields.stdout}{fields.stderr}")
    listing = subprocess.run(["dpkg-deb", "--contents", str(deb)], capture_output=True, text=True).stdout
    for made_by_the_build in ("korvela.svg", "korvela.1.gz"):
        expect(made_by_the_build in listing, f"the package lacks {made_by_the_build}:\n{listing}")


def check_missing_packages_are_asked_for_in_one_command(clone):
    """As a normal user: the missing packages by what needs them, how much
    the install brings in, and one command that installs them all (with sudo,
    or with su where sudo is not installed); nothing installed, and a
    failure.  The clone's script: nobody may not reach the repository's."""
    missing = ["korvela-test-missing-one", "korvela-test-missing-two"]
    install = f"apt-get install -y --no-install-recommends {' '.join(missing)}"
    cases = [("with sudo", True, f"  sudo apt-get update && sudo {install}\n"),
             ("without sudo", False, f"  su -c 'apt-get update && {install}'\n")]
    # Found here: the scripts' PATH holds only the tools above.
    command = [shutil.which("bash"), str(clone / "scripts/ensure-packages.sh"), "lesson", "extras"]
    if os.geteuid() == 0:
        command = [shutil.which("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]
    for name, with_sudo, wanted in cases:
        with tempfile.TemporaryDirectory(prefix="korvela-packages-") as temp:
            os.chmod(temp, 0o755)
            tools = Path(temp) / "bin"
            tools.mkdir()
            for tool in PACKAGE_TOOLS:
                (tools / tool).symlink_to(shutil.which(tool))
            for tool, script in STAND_INS.items():
                if tool != "sudo" or with_sudo:
                    (tools / tool).write_text(script)
                    (tools / tool).chmod(0o755)
            package_list = Path(temp) / "packages.txt"
            package_list.write_text("# a list of its own\n#   lesson     the lesson (run.sh)\n"
                                    "#   extras     the extras and their tools\n\n"
                                    f"lesson bash\nextras {missing[0]}\nlesson {missing[1]}\nother none\n")
            os.chmod(package_list, 0o644)
            done = subprocess.run(command, env=dict(ENV, KORVELA_PACKAGE_LIST=str(package_list), PATH=str(tools)),
                                  capture_output=True, text=True, timeout=60)
        expect(done.returncode == 1, f"{name}: ended with {done.returncode}: {done.stderr}")
        expect(done.stderr.endswith(wanted), f"{name}: did not end with the one command:\n{done.stderr}")
        for said in (f"  for the lesson (run.sh):\n    {missing[1]}\n",
                     f"  for the extras and their tools:\n    {missing[0]}\n",
                     "about 2 packages, 3 MB to download, 5 MB on disk"):
            expect(said in done.stderr, f"{name}: {said!r} was not said:\n{done.stderr}")


def check_root_build_folder_is_explained_then_handed_back(clone):
    """The build folder is root's now (the broken build above ran as root)."""
    chown_tree(clone, NOBODY)
    chown_tree(clone / "build", 0)
    done = run_sh(clone, "--version", user=NOBODY)
    expect(done.returncode == 1, f"nobody's run.sh in root's build ended with {done.returncode}:\n{done.stderr}")
    expect(f"sudo chown -R nobody: {clone}/build" in done.stderr, f"no way out was shown:\n{done.stderr}")
    # `sudo ./run.sh` in nobody's clone builds and gives the build back.
    done = run_sh(clone, "--version", env_changes={"SUDO_UID": str(NOBODY), "SUDO_GID": str(NOBODY)})
    expect(done.returncode == 0 and done.stdout.startswith("korvela "), f"sudo run.sh:\n{done.stderr}")
    foreign = [p for p in (clone / "build").rglob("*") if p.lstat().st_uid != NOBODY]
    expect(not foreign, f"left to root after sudo run.sh: {foreign[:3]}")
    done = run_sh(clone, "--version", user=NOBODY)
    expect(done.returncode == 0 and done.stdout.startswith("korvela "), f"nobody's run.sh after sudo:\n{done.stderr}")


def check_lesson_writes_scores_in_the_callers_folder(clone, class_folder):
    # Built first, so the terminal's waits are for the lesson alone.
    done = run_sh(clone, "--version")
    expect(done.returncode == 0, f"run.sh did not build:\n{done.stderr}")
    done_file = class_folder / "run.sh ended"
    # With the same build options, so that run.sh finds its build done.
    options = shlex.quote(ENV["KORVELA_RUN_CMAKE_OPTIONS"])
    terminal = Terminal(80, 25, f"KORVELA_RUN_CMAKE_OPTIONS={options} bash '{clone}/run.sh' --terminal; "
                        f"echo $? > '{done_file}'", class_folder)
    try:
        status = stop_at_the_title_and_leave(terminal, done_file)
    finally:
        terminal.close()
    expect(status == "0", f"run.sh ended with {status}")
    score = class_folder / "!.QX1"
    expect(score.exists(), f"no score file in the folder run.sh was started from: {os.listdir(class_folder)}")
    expect(score.read_bytes().count(b"\r\n") == 22, "the score file does not have 22 lines")
    expect(not list(clone.glob("*.QX1")), f"a score file landed in the clone: {list(clone.glob('*.QX1'))}")


def main():
    with tempfile.TemporaryDirectory(prefix="korvela-setup-") as temp:
        top = Path(temp)
        os.chmod(top, 0o755)  # nobody must reach the clone
        clone, class_folder = top / "korvela", top / "class2"
        clone.mkdir()
        class_folder.mkdir()
        copy_sources(clone)
        checks = [("missing packages are asked for in one command",
                   lambda: check_missing_packages_are_asked_for_in_one_command(clone)),
                  ("broken source shows the compiler's error", lambda: check_broken_source_shows_the_compiler_error(clone)),
                  ("run.sh --deb makes the package in one command", lambda: check_deb_is_made_in_one_command(clone))]
        if os.geteuid() == 0:
            checks.append(("a root build folder is explained, a sudo one handed back",
                           lambda: check_root_build_folder_is_explained_then_handed_back(clone)))
        else:
            print("SKIP a root build folder (only root can make one)")
        checks.append(("the score file lands in the caller's folder",
                       lambda: check_lesson_writes_scores_in_the_callers_folder(clone, class_folder)))
        return run_checks(checks)


if __name__ == "__main__":
    sys.exit(main())
