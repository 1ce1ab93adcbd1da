#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing,
# all of them in one round.  As root it runs apt-get, waiting for another
# apt or dpkg to finish first; as anyone else it prints the one command to
# run with sudo and fails, so nothing is built half set up.
set -euo pipefail

missing=()
for package in "$@"; do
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
if ! { apt-get "${wait_for_lock[@]}" update -q &&
  apt-get "${wait_for_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "korvela: installing ${missing[*]} failed; apt-get's output is above" >&2
  exit 1
fi
