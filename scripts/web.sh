#!/usr/bin/env bash
# The lesson as one web page, korvela.html, built with emscripten from the
# same sources as the native program.
#
#   scripts/web.sh build [--serve [PORT]]  builds the page and prints its
#                        path; with --serve also serves it on 127.0.0.1
#   scripts/web.sh test  builds it, runs the core unit tests compiled to
#                        WebAssembly under node, the SCORM packages' tests
#                        (scripts/scorm.sh test) and the page's end-to-end
#                        tests in headless chromium, in a platform too
#                        (SCORM, and cmi5 with a record store: its npm
#                        packages from scripts/cmi5.sh tools)
#   scripts/web.sh bench the page's benchmark (prints figures, never fails)
#   scripts/web.sh tools installs the npm packages of the page's tests
#
# KORVELA_NATIVE_BUILD names the native build directory the tests take the
# headless program from (default build/test, as test.sh builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=steps.sh
source scripts/steps.sh

web=build/web
page="$web/web/korvela.html"
native="${KORVELA_NATIVE_BUILD:-build/test}"

build_page() {
  bash scripts/ensure-packages.sh build web
  web_build_options
  bash scripts/build.sh "$web" "$1" "${web_build_options[@]}"
}

browser_tools() {
  npm_packages tests/e2e "the browser tests"
  bash scripts/build.sh "$native" "headless_run korvela" "${test_build_options[@]}"
  export KORVELA_PAGE="$PWD/$page" KORVELA_HEADLESS_RUN="$(realpath "$native")/tests/headless_run" KORVELA_PROGRAM="$(realpath "$native")/korvela"
}

case "${1:-}" in
  build)
    build_page korvela
    echo "$PWD/$page"
    if [ "${2:-}" = "--serve" ]; then
      port="${3:-8080}"
      echo "serving on http://127.0.0.1:$port/korvela.html (Ctrl+C stops)"
      exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web/web"
    fi
    ;;
  test)
    bash scripts/ensure-packages.sh build test web web-test
    # The page first, and what its tests take (the platform packages, the
    # headless program); then the core tests are built and run beside the
    # page's tests: the core tests run in one node process, on one core,
    # and the page's tests mostly wait for the lesson's pauses, so they all
    # run at once, each file of the page's tests in a browser of its own.
    build_page korvela
    status=0
    browser_tools
    bash scripts/scorm.sh test || status=$?
    export KORVELA_SCORM_ZIPS="$PWD/build/scorm"
    { bash scripts/cmi5.sh build >/dev/null && bash scripts/cmi5.sh tools; } || status=$?
    export KORVELA_CMI5_ZIP="$PWD/build/cmi5/korvela-cmi5.zip"
    echo "the core tests compiled to WebAssembly (ctest in $web) are built and run beside the page's tests" >&2
    (
      core_started=$SECONDS
      core_status=0
      build_page all || exit
      stage_begin "running the core tests compiled to WebAssembly (ctest in $web)"
      counted "$web/ctest.log" ctest ctest --test-dir "$web" --output-on-failure || core_status=$?
      [ "$core_status" -ne 0 ] || echo "  done in $((SECONDS - core_started)) s" >&2
      exit "$core_status"
    ) 2>"$web/ctest.said" &
    core_tests=$!
    stage_begin "running the web page's tests in headless chromium (tests/e2e)"
    # Every tests/e2e/*.test.js is one of them: a new file needs no list.
    # The longest, which mostly waits for a screen reader's voice, starts
    # first, so that the others run beside it rather than after it.
    page_tests=(tests/e2e/screen_reader.test.js)
    for file in tests/e2e/*.test.js; do [ "$file" = "${page_tests[0]}" ] || page_tests+=("$file"); done
    counted "$web/node-tests.log" node node --test --test-reporter=spec --test-concurrency=8 \
      "${page_tests[@]}" || status=$?
    [ "$status" -ne 0 ] || stage_end
    wait "$core_tests" || status=$?
    cat "$web/ctest.said" >&2
    [ "$status" -eq 0 ] || exit "$status"
    ;;
  tools)
    npm_packages tests/e2e "the browser tests"
    ;;
  bench)
    bash scripts/ensure-packages.sh build test web web-test
    build_page korvela
    browser_tools
    node bench/browser_bench.js
    ;;
  *)
    echo "usage: scripts/web.sh build [--serve [PORT]] | test | bench | tools" >&2
    exit 2
    ;;
esac
