#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install-deps against a dpkg that reports each package's state: a package installed,
# held, or with a trigger still to run is there; one removed, half-installed, unknown to dpkg or
# never installed is asked of apt-get, and nothing is asked when nothing is missing.
# Usage: check-install-deps.sh SOURCE_DIR
set -euo pipefail
src=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# dpkg-query -W -f='${Status}' PACKAGE: the state written for PACKAGE in $fake/status, else
# installed; "absent" there plays a package dpkg has never heard of.
cat >"$fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
status=$(awk -F'\t' -v p="$package" '$1 == p { print $2 }' "$FAKE_DIR/status")
[[ $status != absent ]] || { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
printf '%s' "${status:-install ok installed}"
FAKE
# apt-get and sudo write down what they are asked and do nothing.
cat >"$fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_DIR/apt-get.log"
FAKE
cat >"$fake/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$fake/dpkg-query" "$fake/apt-get" "$fake/sudo"

# run_deps STATE...: install-deps where each "PACKAGE<tab>STATUS" is dpkg's word; prints the
# packages apt-get was asked to install, one a line, sorted.
run_deps() {
    printf '%s\n' "$@" >"$fake/status"
    rm -f "$fake/apt-get.log"
    FAKE_DIR=$fake PATH="$fake:$PATH" "$src/scripts/install-deps" >/dev/null ||
        fail "install-deps failed with $*"
    [[ -f $fake/apt-get.log ]] || return 0
    grep -q '^update' "$fake/apt-get.log" || fail "apt-get install without apt-get update"
    sed -n 's/^install -y -q --no-install-recommends //p' "$fake/apt-get.log" | tr ' ' '\n' | sort
}

tab=$'\t'
there=$(run_deps "cmake${tab}install ok triggers-pending" "ninja-build${tab}install ok triggers-awaited" \
    "g++${tab}hold ok installed" "shellcheck${tab}deinstall ok installed")
[[ -z $there ]] || fail "installed packages asked again: $there"

missing=$(run_deps "cmake${tab}deinstall ok config-files" "ninja-build${tab}install reinstreq half-installed" \
    "g++${tab}absent" "shellcheck${tab}unknown ok not-installed" "qt6-base-dev${tab}install ok unpacked" \
    "qt6-svg-dev${tab}install ok triggers-pending")
expected=$(printf '%s\n' cmake g++ ninja-build qt6-base-dev shellcheck | sort)
[[ $missing == "$expected" ]] || fail "asked apt-get for: ${missing//$'\n'/ } (expected ${expected//$'\n'/ })"
echo "install-deps: ok"
