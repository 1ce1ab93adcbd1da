#!/usr/bin/env bash
# The checks that the program holds up, beyond the ordinary tests:
#   1. the unit, program, soak and fault tests built with AddressSanitizer
#      and UndefinedBehaviorSanitizer (all of ctest but the end-to-end tests
#      and the house checks);
#   2. one whole headless lesson of ten texts under valgrind's memcheck:
#      no error and no leak;
#   3. the fuzz targets, short runs (scripts/fuzz.sh).
#
# The sanitizer tests and the fuzz targets come from one build with clang at
# -O1 (clang builds the sanitized code in a fraction of GCC's time, and the
# fuzzers need it anyway), in which only the tests that run here and the
# fuzz targets are built.  The valgrind lesson is the plain test build's
# own (KORVELA_NATIVE_BUILD, default build/test, as test.sh builds it).
#
# KORVELA_HARDENING_BUILD names the build directory (default
# build/hardening).  The soak test runs KORVELA_SOAK_RESTARTS restarts here
# (default 1000, some hundred thousand keys and a thousand and more score
# files checked: the sanitizers make each restart about four times slower
# than in the plain build, which runs 10000).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=steps.sh
source scripts/steps.sh

bash scripts/ensure-packages.sh build test hardening

build="${KORVELA_HARDENING_BUILD:-build/hardening}"
native="${KORVELA_NATIVE_BUILD:-build/test}"
started=$SECONDS

# 1. Sanitizers.  No -Werror here: the instrumented code draws warnings the
# plain build does not.
bash scripts/build.sh "$build" "$hardening_targets" "${hardening_build_options[@]}"

# 3, started first: fuzzing, in the same build, beside the sanitizer tests,
# as the longest of either (the soak test, the whole program's fuzzer)
# keeps only one core busy.
KORVELA_FUZZ_BUILD="$build" bash scripts/fuzz.sh >"$build/fuzz.said" 2>&1 &
fuzzing=$!

stage_begin "hardening: the tests under the sanitizers (ctest in $build)"
status=0
KORVELA_SOAK_RESTARTS="${KORVELA_SOAK_RESTARTS:-1000}" \
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  counted "$build/ctest.log" ctest ctest --test-dir "$build" -LE 'e2e|house' --output-on-failure -j "$(nproc)" ||
  status=$?
[ "$status" -ne 0 ] || stage_end

# 2. Valgrind, on the plain build's lesson program: it needs only the core.
if [ "$status" -eq 0 ]; then
  bash scripts/build.sh "$native" ten_text_lesson "${test_build_options[@]}"
  stage_begin "hardening: a whole lesson under valgrind"
  counted "$build/valgrind.log" plain valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=definite,indirect,possible "$native/tests/ten_text_lesson" || status=$?
  [ "$status" -ne 0 ] || stage_end
fi

wait "$fuzzing" || status=$?
cat "$build/fuzz.said" >&2
[ "$status" -eq 0 ] || exit "$status"

echo "hardening: all passed in $((SECONDS - started)) s" >&2
