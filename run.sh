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
# The files compile in batches (CMake's unity build): a first build in half
# the time.
# shellcheck disable=SC2206 # options, one word each
run_options=(-DCMAKE_BUILD_TYPE=Release -DKORVELA_TESTS=OFF -DKORVELA_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
  ${KORVELA_RUN_CMAKE_OPTIONS:-})

# --deb: the Debian package, in build/package.  The package holds what the
# whole build makes (the icon and the manual page too), so all of it is
# built, in the same folder as the lesson's own build.
if [ "${1:-}" = "--deb" ]; then
  bash "$repo/scripts/build.sh" "$repo/build/run" all "${run_options[@]}"
  # shellcheck source=scripts/steps.sh
  source "$repo/scripts/steps.sh"
  rm -f "$repo"/build/package/korvela_*.deb
  stage_begin "making the Debian package in build/package"
  counted "$repo/build/package/cpack.log" plain cpack -G DEB --config "$repo/build/run/CPackConfig.cmake" \
    -B "$repo/build/package"
  stage_end
  deb=$(ls "$repo"/build/package/korvela_*.deb)
  echo "$deb"
  echo "Install it as root with: apt-get install $deb" >&2
  exit 0
fi

bash "$repo/scripts/build.sh" "$repo/build/run" korvela "${run_options[@]}"
exec "$repo/build/run/korvela" "$@"
