#!/usr/bin/env bash
# The lesson as a cmi5 course for a platform that launches xAPI content: the
# web page (scripts/web.sh) with packaging/cmi5/cmi5.xml, zipped.
#
#   scripts/cmi5.sh build   builds build/cmi5/korvela-cmi5.zip and prints
#                           its path
#   scripts/cmi5.sh tools   installs the npm packages of its tests
#                           (tests/cmi5: a record store and a statement
#                           checker), which scripts/web.sh test runs
#                           (tests/e2e/cmi5.test.js)
#   scripts/cmi5.sh bench   many lessons at once into one record store
#                           (bench/cmi5_load.js; prints figures, never fails)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=steps.sh
source scripts/steps.sh

out=build/cmi5

build_package() {
  bash scripts/ensure-packages.sh web
  local page
  page=$(bash scripts/web.sh build | tail -n 1)
  mkdir -p "$out"
  python3 scripts/package_zip.py "$out/korvela-cmi5.zip" cmi5.xml packaging/cmi5/cmi5.xml "" "$page"
  echo "$PWD/$out/korvela-cmi5.zip"
}

tools() {
  bash scripts/ensure-packages.sh web
  # --ignore-scripts: the record store runs from its published build.
  npm_packages tests/cmi5 "the cmi5 tests" --ignore-scripts
}

case "${1:-}" in
  build)
    build_package
    ;;
  tools)
    tools
    ;;
  bench)
    build_package >/dev/null
    bash scripts/ensure-packages.sh build test web web-test
    tools
    npm_packages tests/e2e "the browser tests"
    # The headless program gives the keys that solve a text.
    native="${KORVELA_NATIVE_BUILD:-build/test}"
    bash scripts/build.sh "$native" headless_run "${test_build_options[@]}"
    KORVELA_CMI5_ZIP="$PWD/$out/korvela-cmi5.zip" KORVELA_HEADLESS_RUN="$(realpath "$native")/tests/headless_run" \
      node bench/cmi5_load.js "${@:2}"
    ;;
  *)
    echo "usage: scripts/cmi5.sh build | tools | bench [LESSONS...]" >&2
    exit 2
    ;;
esac
