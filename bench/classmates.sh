#!/usr/bin/env bash
# Classmates saving at one moment, the long run: 50 rounds of 32 programs
# on one folder (classmates' logins and one student's, stopped by F10 and
# by a hang-up), on a local folder and on a network folder (sshfs to this
# machine), and how many files each round lost.  The test suite makes one
# round of each (tests/e2e/classmates.py); this prints the counts and never
# fails.
#   bench/classmates.sh [KORVELA] [ROUNDS] [PROGRAMS]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
korvela=${1:-$repo/build/test/korvela}
rounds=${2:-50}
programs=${3:-32}
for fs in local sshfs; do
  nice /usr/bin/python3 "$repo/tests/e2e/classmates.py" "$korvela" --fs "$fs" --rounds "$rounds" \
    --programs "$programs" --count-only || true
done
