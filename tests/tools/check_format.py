#!/usr/bin/python3
"""Every C++ file of src/, tests/, bench/, fuzz/ and packaging/ as the
repository's .clang-format formats it.  Lists each file that differs and
the command that formats them.

usage: check_format.py REPO   (exit 0: all formatted; 1: some differ)
"""

import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

FOLDERS = ("src", "tests", "bench", "fuzz", "packaging")
SUFFIXES = (".cpp", ".h", ".cc", ".hpp")


def sources(repo):
    for folder in FOLDERS:
        for root, dirs, names in os.walk(repo / folder):
            dirs[:] = sorted(d for d in dirs if d != "node_modules")
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield Path(root) / name


def differs(clang_format, path):
    formatted = subprocess.run([clang_format, "--style=file", str(path)], capture_output=True, check=True).stdout
    return formatted != path.read_bytes()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    repo = Path(argv[1]).resolve()
    clang_format = shutil.which("clang-format")
    if clang_format is None:
        print("no clang-format on PATH: scripts/ensure-packages.sh test installs it")
        return 1
    files = list(sources(repo))
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda p: differs(clang_format, p), files))
    unformatted = [p.relative_to(repo).as_posix() for p, bad in zip(files, results) if bad]
    for name in unformatted:
        print(f"{name}: not as .clang-format formats it")
    if unformatted:
        print(f"{len(unformatted)} of {len(files)} files differ; to format them:")
        print("  clang-format -i " + " ".join(unformatted))
        return 1
    print(f"{len(files)} files formatted as .clang-format asks")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
