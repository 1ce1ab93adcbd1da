#!/usr/bin/env bash
# How long a class waits for its saves: classmates whose score files share
# one name (the same first letters and section) all press F10 at one
# moment; for each class size, the seconds from a program's F10 to its
# teacher's menu (median and slowest), on a local folder and on a network
# folder (sshfs to this machine, in passive mode: no SSH daemon) side by
# side, measured in one run.  The lesson's own pauses on the way are
# 2.66 s.  Prints the figures and never fails.
#   bench/saving_time.sh [KORVELA] [SIZES]     (SIZES: 32,64,128,256)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
korvela=${1:-$repo/build/test/korvela}
sizes=${2:-32,64,128,256}
# Every program has a pty and a few files open; 256 of them want more
# than a login's usual 1024 descriptors in this script.
ulimit -n 8192 2>/dev/null || true
nice /usr/bin/python3 "$repo/tests/e2e/classmates.py" "$korvela" --timing "$sizes" || true
