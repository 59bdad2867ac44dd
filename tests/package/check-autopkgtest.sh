#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the package's autopkgtest (debian/tests/control) on this machine against the package that
# `make deb` built: `autopkgtest DEB SOURCE_DIR -- null`, which installs the package and the
# tests' dependencies here, then purges kelbo again. The tests run in a copy of the sources
# without the build folders, as `make deb` copies them (autopkgtest copies the tree it is given).
# Needs root (or sudo); refuses to run when kelbo is already installed.
# Usage: tests/package/check-autopkgtest.sh [DEB_DIR]   (default: build-deb)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
deb_dir=$(cd "${1:-$src/build-deb}" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
command -v autopkgtest >/dev/null || fail "autopkgtest is missing"

deb_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
version=${deb_version%-*}
deb=$deb_dir/kelbo_${deb_version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $deb (run make deb first)"
if dpkg-query -W -f='${Status}' kelbo 2>/dev/null | grep -q 'installed'; then
    fail "kelbo is already installed here: purge it first (apt-get purge kelbo)"
fi
work=$(mktemp -d)
cleanup() {
    "${sudo[@]}" apt-get purge -y -q kelbo >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/kelbo-$version"
(cd "$src" && tar -c --exclude-vcs --exclude='./build*' --exclude='./obj-*' .) |
    tar -x -C "$work/kelbo-$version"

# Exit status 0: every test passed (2 would be a skipped test, 4 a failed one).
set +e
"${sudo[@]}" autopkgtest "$deb" "$work/kelbo-$version" -- null
status=$?
set -e
((status == 0)) || fail "autopkgtest ended with status $status"
echo "autopkgtest: ok"
