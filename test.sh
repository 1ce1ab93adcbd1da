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

# shellcheck source=scripts/steps.sh
source scripts/steps.sh
bash scripts/build.sh build/test all "${test_build_options[@]}"
stage_begin "running the tests (ctest in build/test)"
counted build/test/ctest.log ctest ctest --test-dir build/test --output-on-failure -j "$(nproc)"
stage_end
bash scripts/web.sh test
bash scripts/hardening.sh
echo "all tests passed in $((SECONDS - started)) s" >&2
