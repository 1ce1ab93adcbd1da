#!/usr/bin/env bash
# Configures and builds korvela, saying what it does:
#   scripts/build.sh FOLDER TARGET [CMAKE OPTION]...
# TARGET is a build target or "all".  The build's own output goes to
# FOLDER/build.log and is shown when the build fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$1
target=$2
shift 2

# A build folder left by `sudo ./run.sh` belongs to root; a normal user can
# then neither configure nor build in it.
if [ "$(id -u)" -ne 0 ] && [ -e "$repo/build" ]; then
  foreign=$(find "$repo/build" ! -user "$(id -u)" -print -quit 2>/dev/null || true)
  if [ -n "$foreign" ]; then
    echo "korvela: $repo/build holds files of another user (${foreign#"$repo"/}, owned by" \
      "$(stat -c %U "$foreign")), left by a build run with sudo, so $(id -un) cannot build there." >&2
    echo "Give the folder back to yourself once, then run this again as yourself:" >&2
    echo "  sudo chown -R $(id -un): $repo/build" >&2
    exit 1
  fi
fi

if [ -f "$build/build.ninja" ]; then
  echo "building korvela in ${build#"$repo"/} ..." >&2
else
  echo "building korvela in ${build#"$repo"/} (the first build takes a minute or more) ..." >&2
fi
mkdir -p "$build"
log="$build/build.log"
targets=()
[ "$target" = all ] || targets=(--target "$target")
configure_and_build() {
  cmake -S "$repo" -B "$build" -G Ninja "$@" && cmake --build "$build" -j "$(nproc)" "${targets[@]}"
}
# On a terminal a counter of the build's steps shows that it is moving.
show_steps() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] && printf '\r  step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
  done
  printf '\r\033[K' >&2
}
status=0
if [ -t 2 ]; then
  set +e
  configure_and_build "$@" 2>&1 | tee "$log" | show_steps
  status=${PIPESTATUS[0]}
  set -e
else
  configure_and_build "$@" >"$log" 2>&1 || status=$?
fi
if [ "$status" -ne 0 ]; then
  # Ninja's progress lines and CMake's status lines say nothing about what went wrong.
  grep -v -E '^(\[[0-9]+/[0-9]+\] |-- )' "$log" >&2 || true
  echo "korvela: the build failed; the errors are above (the whole output is in $log)" >&2
  exit 1
fi

# After `sudo ./run.sh` in a clone of one's own, hand the build back, so the
# next plain ./run.sh can build there again.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "$(stat -c %u "$repo")" = "$SUDO_UID" ]; then
  chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$repo/build"
fi
