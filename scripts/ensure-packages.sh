#!/usr/bin/env bash
# Installs the missing Debian packages of the groups named on the command
# line (all: every group), as scripts/packages.txt lists them, all of them
# in one round.  As root it runs apt-get, waiting for another apt or dpkg to
# finish first; as anyone else it prints the one command to run with sudo and
# fails, so nothing is built half set up.
#
#   scripts/ensure-packages.sh build test      the packages of these groups
#
# KORVELA_PACKAGE_LIST names another list (the tests use one of their own).
set -euo pipefail
list="${KORVELA_PACKAGE_LIST:-$(dirname "$0")/packages.txt}"
[ $# -gt 0 ] || { echo "usage: scripts/ensure-packages.sh GROUP... (groups in $list, or all)" >&2; exit 2; }

declare -A wanted_groups=() known_groups=() seen=()
for group in "$@"; do wanted_groups[$group]=1; done
wanted=()
while read -r group package command _; do
  [[ -z "$group" || "$group" == \#* ]] && continue
  known_groups[$group]=1
  [[ -n "${wanted_groups[$group]:-}${wanted_groups[all]:-}" ]] || continue
  [[ -n "${seen[$package]:-}" ]] && continue
  seen[$package]=1
  [[ -n "$command" && "$command" != \#* ]] && command -v "$command" >/dev/null && continue
  wanted+=("$package")
done <"$list"
for group in "$@"; do
  if [ "$group" != all ] && [ -z "${known_groups[$group]:-}" ]; then
    echo "korvela: no package group \"$group\" in $list" >&2
    exit 2
  fi
done

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "korvela needs these Debian packages, which are not installed yet:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them once with sudo, then run this again as yourself:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "installing the Debian packages korvela needs: ${missing[*]} ..." >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
wait_for_lock=(-o DPkg::Lock::Timeout=600)
# apt-get update does not wait for another one's lock on the package lists:
# it is tried again until that one is done (for ten minutes at most).
update() {
  local give_up=$((SECONDS + 600)) said
  until said=$(apt-get "${wait_for_lock[@]}" update -q 2>&1); do
    echo "$said"
    grep -q 'Could not get lock' <<<"$said" && [ "$SECONDS" -lt "$give_up" ] || return 1
    sleep 1
  done
  echo "$said"
}
if ! { update && apt-get "${wait_for_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "korvela: installing ${missing[*]} failed; apt-get's output is above" >&2
  exit 1
fi
