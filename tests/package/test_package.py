#!/usr/bin/python3
"""What `cmake --install` puts on a system and the Debian package made from
it: the exact list of files, the desktop entry, the manual page, the icon,
the package's fields and lintian's verdict; as root also installing the
package with apt-get, running it from PATH and removing it again.

usage: test_package.py BUILD_DIR [--only=TEST | --except=TEST]
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from checks import Skip, chosen, named_tests, run_checks  # noqa: E402
from test_window import start_xvfb  # noqa: E402

BUILD = Path(sys.argv[1]).resolve()
TIMEOUT = 300

EXPECTED = [
    "bin/korvela",
    "share/applications/korvela.desktop",
    "share/doc/korvela/NOT-BUGS.md",
    "share/doc/korvela/README.md",
    "share/doc/korvela/changelog.gz",
    "share/doc/korvela/copyright",
    "share/doc/korvela/docs/class-report.md",
    "share/doc/korvela/docs/computer-room.md",
    "share/doc/korvela/docs/learning-platform.md",
    "share/doc/korvela/docs/lesson-board.png",
    "share/doc/korvela/docs/score-file.md",
    "share/doc/korvela/docs/teachers-guide.md",
    "share/doc/korvela/docs/the-page.md",
    "share/doc/korvela/examples/week-texts.txt",
    "share/icons/hicolor/128x128/apps/korvela.png",
    "share/icons/hicolor/16x16/apps/korvela.png",
    "share/icons/hicolor/256x256/apps/korvela.png",
    "share/icons/hicolor/32x32/apps/korvela.png",
    "share/icons/hicolor/64x64/apps/korvela.png",
    "share/icons/hicolor/scalable/apps/korvela.svg",
    "share/man/man1/korvela.1.gz",
]


def cache_value(name):
    for line in (BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return ""


# The window back-end, where it is a module of its own.
if any(BUILD.rglob("korvela-window.so")):
    EXPECTED = sorted(EXPECTED + [cache_value("CMAKE_INSTALL_LIBDIR") + "/korvela/korvela-window.so"])


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(*command, **options):
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    options.setdefault("timeout", TIMEOUT)
    done = subprocess.run([str(part) for part in command], **options)
    return done


def must(*command, **options):
    done = run(*command, **options)
    expect(done.returncode == 0, f"{' '.join(map(str, command))} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done


def files_under(root):
    return sorted(str(path.relative_to(root)) for path in root.rglob("*") if not path.is_dir())


class Installed:
    """One `cmake --install` into a temporary prefix, shared by the checks."""

    def __init__(self):
        self.temp = tempfile.TemporaryDirectory(prefix="korvela-install-")
        self.prefix = Path(self.temp.name)
        must("cmake", "--install", BUILD, "--prefix", self.prefix)


def test_install_puts_exactly_the_expected_files(installed):
    found = files_under(installed.prefix)
    expect(found == EXPECTED, "installed files differ:\n  missing: %s\n  extra: %s"
           % (sorted(set(EXPECTED) - set(found)), sorted(set(found) - set(EXPECTED))))
    binary = installed.prefix / "bin/korvela"
    expect(os.access(binary, os.X_OK), "the installed program is not executable")
    done = must(binary, "--version")
    expect(done.stdout.startswith("korvela "), f"the installed program says {done.stdout!r}")


def opens_its_window_as_the_desktop_starts_it(program):
    """Runs the desktop entry's command in a private X server: the window
    opens (everything the window needs was found where it was installed) and
    the score folder is made in the documents folder."""
    xvfb, display = start_xvfb()
    with tempfile.TemporaryDirectory(prefix="korvela-desktop-home-") as home:
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "KORVELA_SCORES_DIR")}
        env.update(DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy")
        with tempfile.TemporaryFile() as errors:
            process = subprocess.Popen([str(program), "--window", "--scores-in-documents"], cwd=home, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
            try:
                window, deadline = "", time.monotonic() + 60
                while not window and process.poll() is None and time.monotonic() < deadline:
                    try:  # one look at a time: a look that hangs is given up and made again
                        window = run("xdotool", "search", "--onlyvisible", "--pid", process.pid, "--name", "KORVELA",
                                     env=env, timeout=10).stdout.strip()
                    except subprocess.TimeoutExpired:
                        pass
                    time.sleep(0.1)
            finally:
                server_ended = xvfb.poll()
                process.terminate()
                process.wait(timeout=30)
                xvfb.terminate()
                xvfb.wait(timeout=30)
            errors.seek(0)
            said = errors.read().decode(errors="replace")
        expect(window, f"{program} opened no window; it said: {said!r} (the X server on {display} "
               f"{'was running' if server_ended is None else f'had ended with {server_ended}'})")
        expect(os.path.isdir(os.path.join(home, "Documents", "korvela scores")), "no score folder in ~/Documents")


def test_the_installed_program_opens_its_window(installed):
    opens_its_window_as_the_desktop_starts_it(installed.prefix / "bin/korvela")


def test_desktop_entry_is_valid_and_starts_the_window_with_documents(installed):
    entry = installed.prefix / "share/applications/korvela.desktop"
    done = run("desktop-file-validate", entry)
    expect(done.returncode == 0 and not done.stdout.strip(), f"desktop-file-validate: {done.stdout}{done.stderr}")
    fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    expect(fields["Exec"] == "korvela --window --scores-in-documents", f"Exec={fields['Exec']}")
    expect(fields["Icon"] == "korvela" and fields["Terminal"] == "false", f"fields: {fields}")
    categories = fields["Categories"].rstrip(";").split(";")
    expect("Education" in categories and "Languages" in categories, f"Categories={fields['Categories']}")


def test_manual_page_renders_without_warnings_and_names_every_option(installed):
    page = installed.prefix / "share/man/man1/korvela.1.gz"
    done = run("man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page,
               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
    expect(done.returncode == 0 and not done.stderr, f"man warned: {done.stderr}")
    text = run("man", "-l", page, env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", LC_ALL="C.UTF-8")).stdout
    for heading in ("NAME", "SYNOPSIS", "OPTIONS", "KEYS", "THE SCORE FILE", "FILES", "EXIT STATUS", "EXAMPLES"):
        expect(re.search(rf"^{heading}$", text, re.M), f"the manual page has no {heading}")
    version = must(installed.prefix / "bin/korvela", "--version").stdout.split()[1]
    expect(re.search(rf"^korvela {re.escape(version)} ", text.splitlines()[-1]), f"the page's foot: {text.splitlines()[-1]!r}")
    help_text = must(installed.prefix / "bin/korvela", "--help").stdout
    for option in sorted(set(re.findall(r"--[a-z][a-z-]*", help_text))):
        expect(option in text, f"the manual page does not describe {option}")
    expect("korvela scores" in text and "user-dirs.dirs" in text, "the manual page does not say where scores go")


def read_png(path):
    """Width, height and the grey bytes of one of our 8-bit grey PNGs."""
    data = path.read_bytes()
    expect(data.startswith(b"\x89PNG\r\n\x1a\n"), f"{path} is not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        expect(zlib.crc32(kind + body) == int.from_bytes(data[at + 8 + length:at + 12 + length], "big"),
               f"{path}: bad CRC in {kind}")
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            expect(body[8:10] == b"\x08\x00", f"{path}: not 8-bit grey")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    rows = [raw[y * (width + 1) + 1:(y + 1) * (width + 1)] for y in range(height)]
    return width, height, rows


def test_icons_show_one_picture_at_every_size(installed):
    icons = installed.prefix / "share/icons/hicolor"
    width, height, base = read_png(icons / "32x32/apps/korvela.png")
    expect((width, height) == (32, 32), f"32x32 icon is {width}x{height}")
    expect(all(v in (0, 255) for row in base for v in row), "the icon has more than two colours")
    for size in (64, 128, 256):
        w, h, rows = read_png(icons / f"{size}x{size}/apps/korvela.png")
        scale = size // 32
        expect((w, h) == (size, size), f"{size} icon is {w}x{h}")
        expect(all(rows[y][x] == base[y // scale][x // scale] for y in range(size) for x in range(size)),
               f"the {size} icon is not the 32 one scaled")
    expect(read_png(icons / "16x16/apps/korvela.png")[:2] == (16, 16), "16x16 icon has the wrong size")
    # The SVG's white rectangles cover the same pixels as the 32x32 PNG.
    svg = (icons / "scalable/apps/korvela.svg").read_text()
    expect('viewBox="0 0 32 32"' in svg, "the SVG is not drawn on the 32 grid")
    lit = [[0] * 32 for _ in range(32)]
    for x, y, w, h in re.findall(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"/>', svg):
        for yy in range(int(y), int(y) + int(h)):
            for xx in range(int(x), int(x) + int(w)):
                lit[yy][xx] = 255
    expect(lit == [list(row) for row in base], "the SVG and the 32x32 PNG differ")


class Package:
    def __init__(self):
        self.temp = tempfile.TemporaryDirectory(prefix="korvela-deb-")
        out = Path(self.temp.name)
        must("cpack", "-G", "DEB", "--config", BUILD / "CPackConfig.cmake", "-B", out)
        debs = list(out.glob("*.deb"))
        expect(len(debs) == 1, f"cpack made {debs}")
        self.deb = debs[0]


def test_package_holds_the_installed_files_and_names_the_runtime_libraries(package):
    version = must(BUILD / "korvela", "--version").stdout.split()[1]
    expect(package.deb.name == f"korvela_{version}_amd64.deb", f"the package is called {package.deb.name}")
    listing = must("dpkg-deb", "--contents", package.deb).stdout
    files = sorted(line.split()[-1].removeprefix("./usr/") for line in listing.splitlines() if not line.startswith("d"))
    expect(files == EXPECTED, f"the package holds {files}")
    for line in listing.splitlines():
        owner = line.split()[1]
        expect(owner == "root/root", f"not owned by root: {line}")
    depends = must("dpkg-deb", "--field", package.deb, "Depends").stdout
    names = [part.strip().split(" ")[0] for part in depends.split(",")]
    expect("libsdl2-2.0-0" in names, f"Depends: {depends}")
    expect(not any(name.endswith("-dev") for name in names), f"Depends names a build package: {depends}")
    description = must("dpkg-deb", "--field", package.deb, "Description").stdout
    expect("teacher" in description and "korvela scores" in description, f"Description: {description}")


def test_lintian_finds_no_errors_or_warnings(package):
    done = run("lintian", "--tag-display-limit", "0", package.deb)
    print(done.stdout, end="")
    said = [line for line in done.stdout.splitlines() if line.startswith(("E:", "W:"))]
    expect(not said and done.returncode in (0, 2), f"lintian ({done.returncode}): {said} {done.stderr}")
    # Nothing to run at install or removal (no ldconfig for the window module).
    with tempfile.TemporaryDirectory(prefix="korvela-control-") as control:
        must("dpkg-deb", "--control", package.deb, control)
        scripts = sorted(set(os.listdir(control)) & {"preinst", "postinst", "prerm", "postrm"})
    expect(not scripts, f"the package has maintainer scripts: {scripts}")


def test_as_root_the_package_installs_runs_from_path_and_is_removed(make_package):
    if os.geteuid() != 0:
        raise Skip("installing a package needs root")
    package = make_package()
    # One package test at a time on this machine; never touch a korvela the
    # machine's owner installed.
    with open("/tmp/korvela-package-test.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        status = run("dpkg-query", "-W", "-f=${Status}", "korvela").stdout
        if "installed" in status.split() or os.path.exists("/usr/bin/korvela"):
            raise Skip("korvela is installed on this machine already; it is left alone")
        apt = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        try:
            must(*apt, "install", "--no-install-recommends", package.deb, env=env)
            done = must("korvela", "--version", env=dict(env, PATH="/usr/bin:/bin"))
            expect(done.stdout.startswith("korvela "), f"installed korvela says {done.stdout!r}")
            must("man", "-w", "korvela")
            opens_its_window_as_the_desktop_starts_it(shutil.which("korvela", path="/usr/bin"))
            expect(Path("/usr/share/applications/korvela.desktop").exists(), "no desktop entry in /usr/share")
        finally:
            run(*apt, "remove", "--purge", "korvela", env=env)
        expect(not os.path.exists("/usr/bin/korvela"), "korvela is still installed after the removal")


def main():
    made = {}

    def with_fixture(test):
        """A check takes the install or the package, each made once, when first
        asked for, or the way to make the package once it knows it can run."""
        def get(fixture):
            if fixture not in made:
                made[fixture] = Package() if fixture == "package" else Installed()
            return made[fixture]

        def call():
            fixture = test.__code__.co_varnames[0]
            test((lambda: get("package")) if fixture == "make_package" else get(fixture))
        return call

    return run_checks([(name, with_fixture(test)) for name, test in chosen(named_tests(globals()))])


if __name__ == "__main__":
    sys.exit(main())
