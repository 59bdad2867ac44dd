#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the package says about Kelbo agrees with Kelbo: debian/changelog is at the project's
# version (released only from the tree of its tag), and the manual page renders without warnings
# and documents every option that `kelbo --help` offers.
# Usage: check-metadata.sh SOURCE_DIR BUILD_DIR KELBO_BINARY
set -euo pipefail
src=$1
build=$2
kelbo=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v dpkg-parsechangelog >/dev/null || fail "dpkg-parsechangelog is missing (dpkg-dev)"
command -v man >/dev/null || fail "man is missing (man-db)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"
changelog=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[[ $changelog =~ ^[0-9.]+-[0-9]+$ ]] ||
    fail "debian/changelog is at $changelog: a version of the program, then the packaging's revision"
[[ ${changelog%-*} == "$version" ]] ||
    fail "debian/changelog is at $changelog but the project at $version: add a changelog entry"
# A version is given to one tree only: the entry stays UNRELEASED while the tree changes, and a
# released one names the tree of the tag v<version>, when the checkout has tags.
distribution=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Distribution)
if [[ $distribution != UNRELEASED ]] && git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    tagged=$(git -C "$src" rev-parse -q --verify "refs/tags/v$version^{tree}") ||
        fail "debian/changelog releases $changelog to $distribution, but there is no tag v$version"
    [[ $tagged == "$(git -C "$src" rev-parse "HEAD^{tree}")" ]] ||
        fail "debian/changelog releases $changelog, which the tag v$version gave to another tree"
fi

page=$build/dist/kelbo.1
[[ -f $page ]] || fail "no manual page at $page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "the manual page has warnings: $warnings"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)

options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$kelbo" --help | grep -oE -- '(^|[ [])--?[a-z][a-z-]*' |
    tr -d ' [' | sort -u)
[[ -n $options ]] || fail "kelbo --help names no option"
missing=()
for option in $options; do
    grep -qE -- "(^|[ ,])$option([ ,=]|$)" <<<"$rendered" || missing+=("$option")
done
((${#missing[@]} == 0)) || fail "the manual page does not document: ${missing[*]}"
echo "metadata: ok (version $version; options: ${options//$'\n'/ })"
