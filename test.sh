#!/usr/bin/env bash
# Sets up what korvela's tests need, builds everything with warnings as
# errors and runs every test: unit, program, soak and file-fault tests, the
# end-to-end tests in a real terminal and a real X server; then the
# hardening checks (the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a whole lesson under valgrind, short fuzzing).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/ensure-packages.sh build-essential cmake ninja-build pkg-config libsdl2-dev \
  libgtest-dev libgmock-dev libbenchmark-dev python3 tmux xvfb xdotool imagemagick x11-utils \
  chromium poppler-utils dialog whiptail

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"
bash scripts/hardening.sh
