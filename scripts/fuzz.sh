#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang and runs each of
# them, all at once: by default a short fixed number of runs (at most 30 s
# each), with `--long SECONDS` each for that many seconds.  The seed corpus in
# fuzz/corpus/ is only read; what the fuzzers learn goes to the build
# directory, and an input that breaks a target to BUILD/finds/.
#
#   scripts/fuzz.sh                  short runs (half a minute at most)
#   scripts/fuzz.sh --long 300       five minutes for each target
#
# KORVELA_FUZZ_BUILD names the build directory (default build/hardening).
# Exits non-zero when a target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=""
case "${1:-}" in
  "") ;;
  --long)
    seconds="${2:-}"
    [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [--long SECONDS]" >&2; exit 2; }
    ;;
  *) echo "usage: scripts/fuzz.sh [--long SECONDS]" >&2; exit 2 ;;
esac

# shellcheck source=steps.sh
source scripts/steps.sh
bash scripts/ensure-packages.sh build test hardening

# The hardening build (scripts/hardening.sh runs the sanitizer tests from
# the same one); only the fuzz targets are built here.
build="${KORVELA_FUZZ_BUILD:-build/hardening}"
targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
bash scripts/build.sh "$build" "${targets[*]}" "${hardening_build_options[@]}"

# Short runs: the whole program takes far longer per input than the pieces.
declare -A short_runs=([program_fuzz]=1500)
declare -A max_len=([program_fuzz]=2048)

if [ -n "$seconds" ]; then
  stage_begin "fuzzing: ${#targets[@]} targets at once, $seconds s each"
else
  stage_begin "fuzzing: ${#targets[@]} targets at once, short runs"
fi
mkdir -p "$build/finds" "$build/logs"
declare -A pids
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  work="$build/corpus/$name"
  mkdir -p "$work"
  options=(-timeout=30 -print_final_stats=1 "-artifact_prefix=$build/finds/$name-")
  if [ -n "$seconds" ]; then
    options+=("-max_total_time=$seconds")
  else
    # At most half a minute each: beside the sanitizer tests on two cores the
    # whole program's runs took from 40 to 90 s, as the inputs drawn differ.
    options+=("-runs=${short_runs[$target]:-20000}" -max_total_time=30)
  fi
  [ -n "${max_len[$target]:-}" ] && options+=("-max_len=${max_len[$target]}")
  "$build/fuzz/$target" "${options[@]}" "$work" "fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  log="$build/logs/$name.log"
  if wait "${pids[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "  $name: ${runs:-?} runs in ${time:-?} s, no fault" >&2
  else
    failed=1
    echo "  $name FOUND A FAULT (log: $log)" >&2
    grep -E "fault:|ERROR:|SUMMARY:|Test unit written" "$log" | head -5 | sed 's/^/    /' >&2
  fi
done
[ "$failed" -eq 0 ] || { echo "korvela: fuzzing found a fault; the inputs are in $build/finds/" >&2; exit 1; }
stage_end
