#!/usr/bin/env bash
# Sets up what korvela needs, builds it and starts the lesson in the folder
# this is run from, so the score files land there.  Arguments go to korvela
# (try --help).
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)

# --scorm: the page as SCORM 1.2 and 2004 packages for a learning platform
# (scripts/scorm.sh prints their paths).
if [ "${1:-}" = "--scorm" ]; then
  exec bash "$repo/scripts/scorm.sh" build
fi

# --cmi5: the page as a cmi5 course for a platform that launches xAPI content
# (scripts/cmi5.sh prints its path).
if [ "${1:-}" = "--cmi5" ]; then
  exec bash "$repo/scripts/cmi5.sh" build
fi

# --web: the page instead (scripts/web.sh prints its path; --serve serves it).
if [ "${1:-}" = "--web" ]; then
  shift
  exec bash "$repo/scripts/web.sh" build "$@"
fi

bash "$repo/scripts/ensure-packages.sh" build
# KORVELA_RUN_CMAKE_OPTIONS adds CMake options (-DKORVELA_WINDOW=OFF, say).
# shellcheck disable=SC2086 # options, one word each
# The files compile in batches (CMake's unity build): a first build in half
# the time.
bash "$repo/scripts/build.sh" "$repo/build/run" korvela -DCMAKE_BUILD_TYPE=Release -DKORVELA_TESTS=OFF \
  -DKORVELA_BENCH=OFF -DCMAKE_UNITY_BUILD=ON ${KORVELA_RUN_CMAKE_OPTIONS:-}
exec "$repo/build/run/korvela" "$@"
