#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the package says about Kelbo agrees with Kelbo: debian/changelog is at the project's
# version, and the manual page renders without warnings and documents every option that
# `kelbo --help` offers.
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
[[ $changelog == "$version" ]] ||
    fail "debian/changelog is at $changelog but the project at $version: add a changelog entry"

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
