#!/usr/bin/env bash
# Installs the missing Debian packages of the groups named on the command
# line (all: every group), as scripts/packages.txt lists them, all of them
# in one round.  As root it runs apt-get, waiting for another apt or dpkg to
# finish first; as anyone else it lists the missing packages by what needs
# them, says how much the install brings in (as apt's package lists here
# reckon it), prints the one command that installs them (with sudo, or with
# su where sudo is not installed) and fails, so nothing is built half set up.
#
#   scripts/ensure-packages.sh build test      the packages of these groups
#
# KORVELA_PACKAGE_LIST names another list (the tests use one of their own).
# With KORVELA_PACKAGES_READY=all (test.sh sets it once it has them all) the
# scripts it runs ask for nothing: a package being set up by a test beside
# them (the package test installs the .deb) is not taken for missing.
set -euo pipefail
list="${KORVELA_PACKAGE_LIST:-$(dirname "$0")/packages.txt}"
[ $# -gt 0 ] || { echo "usage: scripts/ensure-packages.sh GROUP... (groups in $list, or all)" >&2; exit 2; }
[ -z "${KORVELA_PACKAGE_LIST:-}" ] && [ "${KORVELA_PACKAGES_READY:-}" = all ] && exit 0

declare -A wanted_groups=() known_groups=() seen=() group_of=() group_says=()
for group in "$@"; do wanted_groups[$group]=1; done
wanted=()
groups_in_order=()
while read -r group package command rest; do
  # The list's head says what each group is for: "#   GROUP  what for".
  [[ "$group" == "#" && -n "$package" ]] && group_says[$package]="$command $rest"
  [[ -z "$group" || "$group" == \#* ]] && continue
  [[ -n "${known_groups[$group]:-}" ]] || groups_in_order+=("$group")
  known_groups[$group]=1
  [[ -n "${wanted_groups[$group]:-}${wanted_groups[all]:-}" ]] || continue
  [[ -n "${seen[$package]:-}" ]] && continue
  seen[$package]=1
  group_of[$package]=$group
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
# (A package whose triggers are still to run is installed all the same.)
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qE '^install ok (installed|triggers-awaited|triggers-pending)$'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# install_size PACKAGE...: how many packages installing these brings in and
# their size, from a dry run of apt-get (which needs no root) and the sizes
# apt's package lists give; fails where those lists do not know a package.
install_size() {
  local plan
  plan=$(LC_ALL=C apt-get -s -q install --no-install-recommends "$@" 2>/dev/null) || return 1
  # "Inst NAME [OLD VERSION] (VERSION RELEASE [ARCH])" for each package.
  sed -n 's/^Inst \([^ ]*\) \(\[[^]]*\] \)\{0,1\}(\([^ ]*\) .*\[\([^]]*\)\]).*/\1:\4=\3/p' <<<"$plan" |
    xargs -r apt-cache show --no-all-versions 2>/dev/null |
    awk '/^Size:/ { down += $2 } /^Installed-Size:/ { disk += $2 * 1024 } /^Package:/ { n++ }
      function size(b) { return b >= 1e9 ? sprintf("%.1f GB", b / 1e9) : b >= 1e6 ? sprintf("%d MB", b / 1e6 + 0.5) : sprintf("%d kB", b / 1e3 + 0.5) }
      END { if (!n) exit 1; printf "%d package%s, %s to download, %s on disk\n", n, (n > 1 ? "s" : ""), size(down), size(disk) }'
}

if [ "$(id -u)" -ne 0 ]; then
  echo "korvela needs these Debian packages, which are not installed yet:" >&2
  for group in "${groups_in_order[@]}"; do
    these=()
    for package in "${missing[@]}"; do
      [ "${group_of[$package]}" = "$group" ] && these+=("$package")
    done
    [ ${#these[@]} -eq 0 ] && continue
    echo "  for ${group_says[$group]:-$group}:" >&2
    echo "    ${these[*]}" >&2
  done
  if size=$(install_size "${missing[@]}"); then
    echo "With what they need in turn, about $size." >&2
  else
    echo "(apt's package lists here do not know them all yet; the command's apt-get update fetches them.)" >&2
  fi
  install="apt-get install -y --no-install-recommends ${missing[*]}"
  if command -v sudo >/dev/null; then
    echo "Install them once with sudo, then run this again as yourself:" >&2
    echo "  sudo apt-get update && sudo $install" >&2
  else
    echo "sudo is not installed here: install them once as root (su asks for root's password)," >&2
    echo "then run this again as yourself:" >&2
    echo "  su -c 'apt-get update && $install'" >&2
  fi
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
