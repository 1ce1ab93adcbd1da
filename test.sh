#!/usr/bin/env bash
# Sets up what korvela's tests need, builds everything with warnings as
# errors and runs every test: unit, program, soak and file-fault tests, the
# end-to-end tests in a real terminal and a real X server, the install and
# package checks, the web page (its core tests under node, its end-to-end
# tests in chromium); then the hardening checks (the tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a whole lesson under
# valgrind, short fuzzing).
set -euo pipefail
cd "$(dirname "$0")"
started=$SECONDS

# Every package of every stage, so a new machine asks only once.
bash scripts/ensure-packages.sh all
export KORVELA_PACKAGES_READY=all

# shellcheck source=scripts/steps.sh
source scripts/steps.sh
bash scripts/build.sh build/test all "${test_build_options[@]}"

# The page's tests are the longest chain of all (a screen reader's whole
# lesson among them): the page is built next, at full speed, and its tests
# then run in the background beside all the others, which like them mostly
# wait for the programs they drive.  The hardening build starts beside the
# page's build, at a lower priority than it and the tests but well above a
# busy machine's idle work (which the tests must pass beside).  Each
# background job's report is shown where it ends; a failed run stops them.
web_build_options
mkdir -p build/web build/hardening
hardening_build=
page_tests=
stop_tree() {
  local child
  [ -n "$1" ] || return 0
  for child in $(pgrep -P "$1"); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
npm_installs=
trap 'stop_tree "$hardening_build"; stop_tree "$npm_installs"; stop_tree "$page_tests"' EXIT
# done_with VARIABLE SAID: waits for the job whose id VARIABLE holds, shows
# what it said, and forgets the id.
done_with() {
  local status=0
  wait "${!1}" || status=$?
  printf -v "$1" ''
  cat "$2" >&2
  return "$status"
}

nice -n 5 bash scripts/build.sh build/hardening "$hardening_targets" "${hardening_build_options[@]}" \
  2>build/hardening/build.said &
hardening_build=$!
# Every npm package the tests use, installed beside the page's build and
# before any test runs: an install under a running test would take its
# packages away.  (The record store the program's statements are sent to in
# its tests, tests/e2e/test_lrs.py, is one of the cmi5 tests' packages.)
{ bash scripts/cmi5.sh tools && bash scripts/scorm.sh tools && bash scripts/web.sh tools; } 2>build/npm.said &
npm_installs=$!
# (The page alone: the core tests compiled to WebAssembly are built beside
# the page's tests, by scripts/web.sh test.)
bash scripts/build.sh build/web korvela "${web_build_options[@]}"
done_with npm_installs build/npm.said
echo "running the web page's tests in the background; their report follows the others" >&2
bash scripts/web.sh test 2>build/web/test.said &
page_tests=$!
stage_begin "running the tests (ctest in build/test)"
counted build/test/ctest.log ctest ctest --test-dir build/test --output-on-failure -j "$test_jobs"
stage_end
done_with hardening_build build/hardening/build.said
bash scripts/hardening.sh
echo "the web page's tests (scripts/web.sh test):" >&2
done_with page_tests build/web/test.said
echo "all tests passed in $((SECONDS - started)) s" >&2
