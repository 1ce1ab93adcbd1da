#!/usr/bin/env bash
# The checks that the program holds up, beyond the ordinary tests:
#   1. the unit, program, soak and fault tests built with AddressSanitizer
#      and UndefinedBehaviorSanitizer (all of ctest but the end-to-end tests);
#   2. one whole headless lesson of ten texts under valgrind's memcheck:
#      no error and no leak;
#   3. the fuzz targets, short runs (scripts/fuzz.sh).
#
# KORVELA_HARDENING_BUILD names the directory the three builds go in
# (default build: build/sanitize, build/valgrind, build/fuzz).  The soak
# test runs KORVELA_SOAK_RESTARTS restarts here (default 3000: the
# sanitizers make it about four times slower than the 10000 of the plain
# build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh build test hardening

root="${KORVELA_HARDENING_BUILD:-build}"
jobs=$(nproc)
started=$SECONDS
stage() { echo "hardening: $1 ($((SECONDS - started)) s so far)"; }

# 1. Sanitizers.  No -Werror here: GCC warns wrongly about uninitialised
# values once the sanitizers instrument the code.
stage "sanitizer build"
cmake -S . -B "$root/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_SANITIZE=ON \
  -DKORVELA_BENCH=OFF >/dev/null
cmake --build "$root/sanitize" -j "$jobs"
stage "sanitizer tests"
KORVELA_SOAK_RESTARTS="${KORVELA_SOAK_RESTARTS:-3000}" \
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/sanitize" -LE e2e --output-on-failure -j "$jobs"

# 2. Valgrind, on a plain build: the lesson program needs only the core.
stage "valgrind build"
cmake -S . -B "$root/valgrind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_TESTS=OFF \
  -DKORVELA_BENCH=OFF -DKORVELA_WINDOW=OFF >/dev/null
cmake --build "$root/valgrind" -j "$jobs" --target korvela_core korvela_headless korvela_disk
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$root/valgrind/CMakeCache.txt")
"$cxx" -std=c++20 -O1 -g -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror -Isrc \
  tests/soak/ten_text_lesson.cpp "$root/valgrind/src/backends/headless/libkorvela_headless.a" \
  "$root/valgrind/src/backends/disk/libkorvela_disk.a" "$root/valgrind/libkorvela_core.a" -o "$root/valgrind/ten_text_lesson"
stage "valgrind run"
valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible "$root/valgrind/ten_text_lesson"

# 3. Fuzzing.
stage "fuzzing"
KORVELA_FUZZ_BUILD="$root/fuzz" bash scripts/fuzz.sh

stage "done, all passed"
