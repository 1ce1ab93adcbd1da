# How the scripts talk, sourced by each of them: a stage says what it does,
# counts its steps on a terminal ("step N of M"), keeps the tools' own
# output in a log, says how long it took, and on failure shows the part of
# the log that says what went wrong.
#
#   stage_begin "running the tests (ctest in build/test)"
#   counted LOG KIND COMMAND...     # KIND: build, ctest, node or plain;
#                                   # what_failed=... names a failure
#   stage_end                       # "  done in N s"

stage_begin() {
  stage_title=$1
  stage_started=$SECONDS
  echo "$stage_title ..." >&2
}

stage_end() {
  echo "  ${1:-done} in $((SECONDS - stage_started)) s" >&2
}

# The counter of a tool's steps, from its own progress lines.
_show_steps() {
  local kind=$1 line count=0
  while IFS= read -r line; do
    case $kind in
      build) [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] && printf '\r\033[K  step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2 ;;
      ctest) [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +# ]] && printf '\r\033[K  test %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2 ;;
      node) [[ $line =~ ^\ *[✔✖﹣] ]] && printf '\r\033[K  test %s done' "$((count += 1))" >&2 ;;
    esac
  done
  printf '\r\033[K' >&2
}

# What of a failed tool's log says what went wrong.
_failure_part() {
  local kind=$1 log=$2
  case $kind in
    # Ninja's progress lines and CMake's status lines say nothing about it.
    build) grep -v -E '^(\[[0-9]+/[0-9]+\] |-- )' "$log" ;;
    # The failed tests' own output and ctest's list of them.
    ctest) grep -v -E '^ *(Start +[0-9]+: |[0-9]+/[0-9]+ Test +#[0-9]+: .* (Passed|Skipped) )' "$log" ;;
    node) sed -n '/^✖ failing tests:/,$p' "$log" | grep . || cat "$log" ;;
    *) cat "$log" ;;
  esac
}

# Why each test or check that could not run here was skipped, as it said
# in its output (ctest keeps every test's output in LastTest.log): a
# script's "SKIP what: why" or "skipped: why", a unit test's reason.
_skip_reasons() {
  [ -f "$1" ] || return 0
  awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
       /^Output:$/ { out = 1 } /^<end of output>$/ { out = 0 }
       out && /^\[ RUN +\] / { unit = $NF }
       out && /^(SKIP |skipped: )/ { print "  " test ": " $0 }
       out && /: Skipped$/ { if ((getline reason) > 0) print "  " test ", " unit ": skipped: " reason }' "$1"
}

# A summary line of a tool that passed.
_success_part() {
  local kind=$1 log=$2
  case $kind in
    ctest)
      grep -E '^[0-9]+% tests passed' "$log" | sed 's/^/  /'
      # A test that could not run here says so; it never counts as passed.
      sed -n '/^The following tests did not run:/,/^$/p' "$log" | sed '/^$/d; s/^/  /'
      _skip_reasons "$(dirname "$log")/Testing/Temporary/LastTest.log"
      ;;
    node) grep -E '^ℹ (tests|pass|fail|skipped) ' "$log" | tr -d 'ℹ' | paste -sd, | sed 's/^ */  /; s/, */, /g' ;;
  esac
}

# counted LOG KIND COMMAND...: runs COMMAND with its output in LOG.
counted() {
  local log=$1 kind=$2 status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  if [ -t 2 ]; then
    set +e
    "$@" 2>&1 | tee "$log" | _show_steps "$kind"
    status=${PIPESTATUS[0]}
    set -e
  else
    "$@" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    _failure_part "$kind" "$log" >&2 || true
    echo "korvela: ${what_failed:-$stage_title failed}; what went wrong is above (the whole output is in $log)" >&2
    return "$status"
  fi
  _success_part "$kind" "$log" >&2 || true
}

# npm_packages DIR WHAT [NPM OPTION]...: the npm packages DIR's
# package-lock.json names, installed with `npm ci`, unless they were
# installed from this very lock file already: npm ci removes them first,
# and a test running beside may be using them.
npm_packages() {
  local dir=$1 what=$2
  shift 2
  local stamp="$dir/node_modules/.korvela-installed-from"
  cmp -s "$dir/package-lock.json" "$stamp" && return 0
  stage_begin "installing the npm packages of $what ($dir)"
  _npm_ci() { (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error "$@") && cp "$dir/package-lock.json" "$stamp"; }
  counted "build/npm-${dir//\//-}.log" plain _npm_ci "$@"
  stage_end
}

# The builds the scripts share, with their options in one place, so that a
# script building one more target in them never reconfigures them:
#   the test build (test.sh, scripts/web.sh, scripts/hardening.sh): line
#   tables are enough for a backtrace and cost far less than full debug
#   information;
#   the hardening build (scripts/hardening.sh, scripts/fuzz.sh): clang at -O1
#   with the sanitizers and the fuzzer's instrumentation.
# All of them compile the program's files in batches (CMake's unity build),
# which parses the headers they share once a batch: half the compile time.
test_build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_WERROR=ON
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)
hardening_build_options=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DKORVELA_SANITIZE=ON -DKORVELA_FUZZ=ON -DKORVELA_BENCH=OFF
  -DCMAKE_UNITY_BUILD=ON)
# What the hardening build builds: the tests that run there and the fuzz targets.
hardening_targets="korvela_tests korvela_terminal_tests korvela_window_tests"
for _fuzz_source in "$(dirname "${BASH_SOURCE[0]}")"/../fuzz/*_fuzz.cpp; do
  hardening_targets+=" $(basename "$_fuzz_source" .cpp)"
done
#   the web page's build (scripts/web.sh) with emscripten: compiled small,
#   since the page's size is what a slow laptop waits for first (the program
#   runs only after the page's first frame; the view's module, which makes
#   that frame, stays compiled for speed: src/backends/web/CMakeLists.txt),
#   and linked small with the C library's word-at-a-time memcpy and memset
#   (the smallest build's copy a byte at a time); its optimiser needs node's
#   modules from Debian's own path.
web_build_options() {
  export NODE_PATH=/usr/share/nodejs
  local toolchain
  toolchain="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
  web_build_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DKORVELA_WERROR=ON
    "-DCMAKE_CXX_FLAGS_RELEASE=-Oz -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-Oz -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Os
    -DCMAKE_UNITY_BUILD=ON)
}

# ctest's jobs for the test build: twice the cores, as the end-to-end tests
# mostly wait for the program they drive, but no more than 6, so that a
# shared machine stays usable.
test_jobs=$(($(nproc) * 2 < 6 ? $(nproc) * 2 : 6))
