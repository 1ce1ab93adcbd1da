#!/usr/bin/env bash
# Configures and builds korvela, saying what it does:
#   scripts/build.sh FOLDER TARGET [CMAKE OPTION]...
# TARGET is a build target, several in one word ("a b"), or "all".  The build's own output goes to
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

# shellcheck source=steps.sh
source "$repo/scripts/steps.sh"
if [ -f "$build/build.ninja" ]; then
  stage_begin "building korvela in ${build#"$repo"/}"
else
  stage_begin "building korvela in ${build#"$repo"/} (the first build takes a while)"
fi
targets=()
# shellcheck disable=SC2206 # several targets are one word split at its blanks
[ "$target" = all ] || targets=(--target $target)
# Configured once for these options: a build folder that has them builds at
# once (the build itself configures again when a CMakeLists.txt changed), so
# that scripts building more targets in a build beside running tests leave
# its files alone.
options="$build/korvela-options"
configure_and_build() {
  if ! [ -f "$build/build.ninja" ] || [ "$(cat "$options" 2>/dev/null)" != "$*" ]; then
    cmake -S "$repo" -B "$build" -G Ninja "$@" && printf '%s' "$*" >"$options" || return 1
  fi
  cmake --build "$build" -j "$(nproc)" "${targets[@]}"
}
what_failed="the build failed" counted "$build/build.log" build configure_and_build "$@" || exit 1
if grep -q '^ninja: no work to do' "$build/build.log"; then
  echo "  up to date" >&2
else
  stage_end built
fi

# After `sudo ./run.sh` in a clone of one's own, hand the build back, so the
# next plain ./run.sh can build there again.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "$(stat -c %u "$repo")" = "$SUDO_UID" ]; then
  chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$repo/build"
fi
