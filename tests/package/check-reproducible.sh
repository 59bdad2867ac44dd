#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package is reproducible: the checkout's HEAD is built twice with `make deb` and
# DEB_BUILD_OPTIONS=nocheck, in two folders of different names and depths, under other time zones
# and umasks, the second a year ahead on the clock (libfaketime), and each package built must be
# bit-identical in both. On a difference diffoscope says where it lies, and the check fails.
# With --against DEB_DIR, the packages that `make deb` already left in DEB_DIR (from this HEAD,
# tests run or not) stand for the first build, which is then not made again.
# Needs the package's build dependencies (make deb installs them), faketime and diffoscope.
# Usage: tests/package/check-reproducible.sh [--against DEB_DIR] [WORK_DIR]
#   (default: a new folder under TMPDIR, removed when the check passes; a WORK_DIR given stays)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() {
    echo "== $*"
}

for tool in git make faketime diffoscope sha256sum; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
commit=$(git -C "$src" rev-parse --verify HEAD) || fail "$src is not a git checkout"
against=
if [[ ${1:-} == --against ]]; then
    against=$(cd "${2:?--against needs a folder}" && pwd)
    shift 2
fi
keep=yes
if [[ -n ${1:-} ]]; then
    mkdir -p "$1"
    work=$(cd "$1" && pwd)
    rm -rf "$work/first" "$work/second"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-reproducible.XXXXXX")
    trap '[[ -n $keep ]] || rm -rf "$work"' EXIT
fi

# build NAME FOLDER UMASK TZ [COMMAND...]: HEAD extracted to FOLDER and `make deb` run there with
# that umask and time zone, through COMMAND when given; the packages land in FOLDER/build-deb.
build() {
    local name=$1 folder=$2 mask=$3 zone=$4
    shift 4
    step "build $name: $folder, umask $mask, TZ=$zone${*:+, under $*}"
    mkdir -p "$folder"
    (
        umask "$mask"
        git -C "$src" archive "$commit" | tar -x -C "$folder"
        cd "$folder"
        # Only what the check sets varies: no ccache, no date or flags from the caller.
        env -u SOURCE_DATE_EPOCH -u DEB_BUILD_PROFILES -u CMAKE_C_COMPILER_LAUNCHER \
            -u CMAKE_CXX_COMPILER_LAUNCHER -u CFLAGS -u CXXFLAGS -u LDFLAGS \
            TZ="$zone" LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
            "$@" make deb DEB_DIR=build-deb
    ) >"$work/$name.log" 2>&1 || {
        tail -n 50 "$work/$name.log" >&2
        fail "build $name failed (the whole log: $work/$name.log)"
    }
}

started=$(date +%s)
if [[ -n $against ]]; then
    step "build first: the packages in $against"
    one=$against
else
    build first "$work/first/kelbo" 022 '<-12>12'
    one=$work/first/kelbo/build-deb
fi
build second "$work/second/build-two/src/kelbo" 077 '<+14>-14' faketime -f +365d
echo "builds: $(($(date +%s) - started)) s"
two=$work/second/build-two/src/kelbo/build-deb

step "the builds differed as set"
# The clock: the dates the two .buildinfo files record, a year apart.
build_date() {
    date -d "$(sed -n 's/^Build-Date: //p' "$1"/*.buildinfo)" +%s
}
days=$((($(build_date "$two") - $(build_date "$one")) / 86400))
echo "the second build's clock: $days days ahead"
((days >= 360)) || fail "the second build's clock was not a year ahead"
# The umask: the mode of the .buildinfo that dpkg-buildpackage wrote. (dh sets 0022 again for
# the steps of debian/rules, on purpose; what runs before and after it keeps the caller's.)
read -r first_mode second_mode < <(stat -c %a "$one"/*.buildinfo "$two"/*.buildinfo | xargs)
echo "the modes of the builds' .buildinfo: $first_mode $second_mode"
[[ $second_mode == 600 && $first_mode != "$second_mode" ]] || fail "the umasks did not reach the builds"

step "sha256 of the packages"
first=("$one"/*.deb)
[[ -f ${first[0]} ]] || fail "the first build left no package"
differ=()
for deb in "${first[@]}"; do
    name=$(basename "$deb")
    other=$two/$name
    [[ -f $other ]] || fail "the second build has no $name"
    first_hash=$(sha256sum <"$deb" | cut -d' ' -f1)
    second_hash=$(sha256sum <"$other" | cut -d' ' -f1)
    echo "$name first  $first_hash"
    echo "$name second $second_hash"
    [[ $first_hash == "$second_hash" ]] || differ+=("$name")
done
count=$(find "$two" -maxdepth 1 -name '*.deb' | wc -l)
((count == ${#first[@]})) || fail "the builds made ${#first[@]} and $count packages"

if ((${#differ[@]})); then
    for name in "${differ[@]}"; do
        step "diffoscope $name"
        diffoscope --text - --no-progress "$one/$name" "$two/$name" | head -n 400 || true
    done
    fail "not reproducible: ${differ[*]} (both builds in $work)"
fi
keep=
echo "reproducible: ok (${#first[@]} packages of $commit)"
