#!/usr/bin/env bash
# Sets up what korvela needs, builds it and starts the lesson.
# Arguments go to korvela (try --help).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/ensure-packages.sh build-essential cmake ninja-build pkg-config libsdl2-dev

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVELA_TESTS=OFF -DKORVELA_BENCH=OFF >/dev/null
cmake --build build/run --target korvela >/dev/null
exec build/run/korvela "$@"
