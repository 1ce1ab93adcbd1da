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
#   scripts/web.sh bench the page's benchmark (prints figures, never fails)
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
  # The page's own npm packages (the zip writer), pinned in its lock file.
  mkdir -p "$web/page_modules"
  cp src/backends/web/page/package.json src/backends/web/page/package-lock.json "$web/page_modules/"
  (cd "$web/page_modules" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  # emscripten's optimiser needs node's modules from Debian's own path.
  export NODE_PATH=/usr/share/nodejs
  local toolchain
  toolchain="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
  bash scripts/build.sh "$web" "$1" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DKORVELA_WERROR=ON -DKORVELA_PAGE_MODULES="$PWD/$web/page_modules/node_modules" \
    -DCMAKE_CXX_FLAGS_RELEASE="-Oz -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-Oz -DNDEBUG"
}

browser_tools() {
  stage_begin "installing the browser tests' npm packages (tests/e2e)"
  npm_ci() { (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error); }
  counted build/npm.log plain npm_ci
  stage_end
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
    build_page all
    stage_begin "running the core tests compiled to WebAssembly (ctest in $web)"
    counted "$web/ctest.log" ctest ctest --test-dir "$web" --output-on-failure -j "$(nproc)"
    stage_end
    browser_tools
    bash scripts/scorm.sh test
    export KORVELA_SCORM_ZIPS="$PWD/build/scorm"
    stage_begin "running the web page's tests in headless chromium (tests/e2e)"
    counted "$web/node-tests.log" node node --test --test-reporter=spec tests/e2e/keys.test.js \
      tests/e2e/browser.test.js tests/e2e/screen_fit.test.js tests/e2e/report.test.js tests/e2e/own_texts.test.js \
      tests/e2e/scorm.test.js tests/e2e/classroom.test.js
    stage_end
    ;;
  bench)
    bash scripts/ensure-packages.sh build test web web-test
    build_page korvela
    browser_tools
    node bench/browser_bench.js
    ;;
  *)
    echo "usage: scripts/web.sh build [--serve [PORT]] | test | bench" >&2
    exit 2
    ;;
esac
