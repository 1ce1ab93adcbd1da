#!/usr/bin/python3
"""The layers of src/, checked over every include:

    console/ < lesson/ < record/ < the features < app/ < the programs
    console/ < backends/NAME/;  record/ < backends/stores/

console/ includes only itself and the C++ standard library (so it holds no
back-end), lesson/ only itself; record/ (the score file's format and
encoder, the name judge, the store seam) sees console/ and lesson/; a
feature (texts, menu, exercise, scores, report) sees those and other
features, with no circle among them; app/ sees all of those; a back-end
sees console/ and its own folder (the window module also its loader's
interface, the stores also record/); only the programs beside main.cpp
(the native one, the page's program and its exports, and the tool that
takes the page's first screen from the program) see app/, the features and
the back-ends together.  Every folder of src/ must be one of these and be
named in CONTRIBUTING.md's layout.

usage: check_layers.py REPO   (exit 0: all kept; 1: each break is listed)
"""

import re
import sys
from pathlib import Path

FEATURES = ("texts", "menu", "exercise", "scores", "report")
BACKENDS = ("terminal", "window", "window_loader", "headless", "stores", "web")
PROGRAMS = ("main.cpp", "main_page.cpp", "page_exports.cpp", "first_frame_tool.cpp")
# A back-end that implements an interface another back-end declares, or
# the seam record/ declares.
BACKEND_PEERS = {"backends/window": {"backends/window_loader"}, "backends/stores": {"record"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def part_of(relative):
    """The layer part a path under src/ belongs to: 'console', 'backends/web', ..."""
    pieces = Path(relative).parts
    if len(pieces) >= 2 and pieces[0] == "backends":
        return "backends/" + pieces[1]
    return pieces[0] if len(pieces) > 1 else relative


def allowed(source, part, target):
    """Whether `source` (a path under src/, of `part`) may include a header of `target`."""
    if source in PROGRAMS:
        return True
    if target == part:
        return True
    if part == "console":
        return False
    if part == "lesson":
        return False
    if part == "record":
        return target in ("console", "lesson")
    if part in FEATURES:
        return target in ("console", "lesson", "record") or target in FEATURES
    if part == "app":
        return target in ("console", "lesson", "record") or target in FEATURES
    if part.startswith("backends/"):
        return target == "console" or target in BACKEND_PEERS.get(part, set())
    return False


def known_parts():
    return {"console", "lesson", "record", "app", *FEATURES, *("backends/" + name for name in BACKENDS)}


def find_circles(edges):
    """Each circle in a directed graph, once, as a list of nodes."""
    circles, seen = [], set()

    def walk(node, path):
        for nxt in sorted(edges.get(node, ())):
            if nxt in path:
                circle = path[path.index(nxt):]
                key = frozenset(circle)
                if key not in seen:
                    seen.add(key)
                    circles.append(circle + [nxt])
            else:
                walk(nxt, path + [nxt])

    for start in sorted(edges):
        walk(start, [start])
    return circles


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    repo = Path(argv[1]).resolve()
    src = repo / "src"
    problems = []
    feature_edges = {}

    for folder in sorted(p for p in src.rglob("*") if p.is_dir()):
        relative = folder.relative_to(src).as_posix()
        if relative.startswith("backends/web/page"):
            continue  # the page's HTML and JavaScript
        if relative != "backends" and part_of(relative + "/x") not in known_parts():
            problems.append(f"src/{relative}/: a folder that is in no layer (add it to tests/tools/check_layers.py)")

    files = sorted(p for p in src.rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
    for path in files:
        source = path.relative_to(src).as_posix()
        part = part_of(source)
        text = path.read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            where = f"src/{source}:{number}"
            if kind == "<":
                if part == "console" and ("/" in header or "." in header):
                    problems.append(f"{where}: console/ includes <{header}>, which is not the C++ standard "
                                    "library: a platform belongs in a back-end")
                continue
            if not (src / header).is_file():
                problems.append(f'{where}: "{header}" is not a path under src/ (includes are rooted at src/)')
                continue
            target = part_of(header)
            if not allowed(source, part, target):
                problems.append(f'{where}: {part}/ includes "{header}" ({target}/ is not below it)')
            elif part in FEATURES and target in FEATURES and target != part:
                feature_edges.setdefault(part, set()).add(target)

    for circle in find_circles(feature_edges):
        problems.append("a circle among the features: " + " -> ".join(f"{p}/" for p in circle))

    layout = (repo / "CONTRIBUTING.md").read_text(encoding="utf-8") if (repo / "CONTRIBUTING.md").exists() else ""
    for folder in sorted(p for p in src.rglob("*") if p.is_dir()):
        relative = folder.relative_to(src).as_posix()
        if relative != "backends" and f"src/{relative}/" not in layout:
            problems.append(f"src/{relative}/ is not named in CONTRIBUTING.md's layout")

    for problem in problems:
        print(problem)
    print(f"{len(files)} files of src/ read, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
