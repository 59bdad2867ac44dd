#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that `make deb` built, on this machine: lintian on it and on the source
# package of HEAD, then an install with apt-get, the installed program, manual page, desktop
# entries and metainfo, the start-at-login entry kept as a conffile, a removal, and a purge that
# leaves none of the package's files behind.
# Needs root (or sudo); refuses to run when kelbo is already installed.
# Usage: tests/package/check-package.sh [DEB_DIR]   (default: build-deb)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
deb_dir=$(cd "${1:-$src/build-deb}" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() {
    echo "== $*"
}

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# The package's version is the program's, then the packaging's revision.
deb_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
version=${deb_version%-*}
arch=$(dpkg --print-architecture)
deb=$deb_dir/kelbo_${deb_version}_${arch}.deb
[[ -f $deb ]] || fail "no $deb (run make deb first)"
if dpkg-query -W -f='${Status}' kelbo 2>/dev/null | grep -q 'installed'; then
    fail "kelbo is already installed here: purge it first (apt-get purge kelbo)"
fi

changes=$deb_dir/kelbo_${deb_version}_${arch}.changes
[[ -f $changes ]] || fail "no $changes (run make deb first)"
step "lintian --pedantic $changes"
# Both packages (the program and its debug symbols) and the build's records. Errors, warnings and
# pedantic tags fail; each tag that stays is overridden in debian/kelbo.lintian-overrides with its
# reason. Informational tags are shown, not counted.
# The changelog entry stays UNRELEASED until a release is tagged, which lintian reports for the
# build's .changes only (check-metadata.sh checks what a release must be).
lintian --pedantic --fail-on error,warning,pedantic --display-info \
    --suppress-tags bad-distribution-in-changes-file "$changes" ||
    fail "lintian reports errors, warnings or pedantic tags"

work=$(mktemp -d)
installed=
cleanup() {
    if [[ -n $installed ]]; then
        "${sudo[@]}" apt-get purge -y -q kelbo >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step "lintian --pedantic on the source package of HEAD"
# What a sponsor reads first: the upstream tarball (the tree without debian/) and the packaging
# beside it, made by dpkg-source from the checkout's HEAD.
if git -C "$src" rev-parse --verify -q HEAD >/dev/null; then
    mkdir "$work/source"
    git -C "$src" archive --prefix="kelbo-$version/" HEAD | tar -x -C "$work/source"
    tar -C "$work/source" --exclude="kelbo-$version/debian" -cJf \
        "$work/source/kelbo_$version.orig.tar.xz" "kelbo-$version"
    (cd "$work/source/kelbo-$version" && dpkg-source -b .) >"$work/source.log" 2>&1 || {
        cat "$work/source.log" >&2
        fail "dpkg-source could not build the source package"
    }
    lintian --pedantic --fail-on error,warning,pedantic --display-info \
        "$work/source/kelbo_$deb_version.dsc" || fail "lintian reports tags on the source package"
else
    echo "(not a git checkout: no source package)"
fi

# Which of the package's paths already exist (directories shared with other packages): after the
# purge everything else must be gone.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's:^\./:/:' -e 's:/$::' -e '/^$/d' |
    while IFS= read -r path; do
        [[ -e $path || -L $path ]] && echo "$path"
    done >"$work/existed-before" || true

step "apt-get install $deb"
installed=yes
# Without the recommended sound server: installing one here would outlive the purge.
"${sudo[@]}" apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install failed"
}
dpkg-query -L kelbo | sort >"$work/package-files"

step "the desktop program's libraries"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for library in libkelbo-gui.so libkelbo-sound.so libkelbo-ics.so kelbo-play; do
    grep -qx "/usr/lib/$multiarch/kelbo/$library" "$work/package-files" ||
        fail "the package has no /usr/lib/$multiarch/kelbo/$library"
done
# The sound library is loaded, not linked; the package still needs what it links. The event-sound
# library's PulseAudio backend, which that one loads, is only recommended.
dpkg-query -W -f='${Depends}\n' kelbo | grep -qw libcanberra0 ||
    fail "the package does not depend on libcanberra0: $(dpkg-query -W -f='${Depends}' kelbo)"
dpkg-query -W -f='${Recommends}\n' kelbo | grep -qw libcanberra-pulse ||
    fail "the package does not recommend libcanberra-pulse"

step "an install without the recommended packages brings no sound server"
# Every package that the package's dependencies need, recursively, alternatives included, as apt
# would resolve them on a machine that has none of them (this one has a sound server for the
# tests, so apt-get's own plan would not show it).
closure=$(apt-cache depends --recurse --important --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances kelbo | sed -En 's/^ *\|?(Pre)?Depends: <?([^ >]+)>?.*/\2/p' |
    sort -u)
grep -qx libcanberra0 <<<"$closure" || fail "the dependency closure misses libcanberra0: is it read right?"
servers=$(grep -xE 'pulseaudio|pipewire|pipewire-pulse|pipewire-bin|wireplumber' <<<"$closure" || true)
[[ -z $servers ]] || fail "a minimal install brings a sound server: ${servers//$'\n'/ }"
grep -qx /usr/share/kelbo/Kelsnd.wav "$work/package-files" ||
    fail "the package has no birthday tune at /usr/share/kelbo/Kelsnd.wav"

step "kelbo --version"
out=$(/usr/bin/kelbo --version) || fail "kelbo --version failed"
echo "$out"
[[ $(head -n 1 <<<"$out") == "Kelbo $version" ]] || fail "kelbo --version does not say Kelbo $version"
grep -q '^Licence GPL-3.0-or-later : ' <<<"$out" || fail "kelbo --version does not give the licence"

step "kelbo --list on a sample file"
mkdir -p "$work/config/kelbo"
cp "$src/tests/fixtures/example.ini" "$work/config/kelbo/Kelbconf.ini"
list=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" /usr/bin/kelbo --list --date 2026-03-12) ||
    fail "kelbo --list failed"
echo "$list"
grep -qx '  Dans 3 jours, on fetera les 56 ans de Marie' <<<"$list" ||
    fail "kelbo --list does not show the birthday of the sample file"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/empty" /usr/bin/kelbo --list >/dev/null 2>&1
status=$?
set -e
[[ $status == 2 ]] || fail "kelbo --list without a data file ends with $status, not 2"

step "man -w kelbo"
page=$(man -w kelbo) || fail "man -w kelbo finds no page"
echo "$page"
[[ $page == /usr/share/man/man1/kelbo.1.gz ]] || fail "the manual page is at $page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings kelbo 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man kelbo warns: $warnings"

step "desktop-file-validate"
for entry in /usr/share/applications/kelbo.desktop /etc/xdg/autostart/kelbo.desktop; do
    [[ -f $entry ]] || fail "$entry is not installed"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    grep -qx 'Exec=/usr/bin/kelbo' "$entry" || fail "$entry does not start /usr/bin/kelbo"
done

step "appstreamcli validate --no-net"
metainfo=/usr/share/metainfo/io.github.kelbo.kelbo.metainfo.xml
[[ -f $metainfo ]] || fail "$metainfo is not installed"
appstreamcli validate --no-net "$metainfo" || fail "$metainfo does not validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

step "the start-at-login entry is a conffile that keeps the user's change"
dpkg-query -W -f='${Conffiles}\n' kelbo | grep -q '^ /etc/xdg/autostart/kelbo.desktop ' ||
    fail "/etc/xdg/autostart/kelbo.desktop is not a conffile"
echo 'Hidden=true' | "${sudo[@]}" tee -a /etc/xdg/autostart/kelbo.desktop >/dev/null
# Installing the package again must neither ask (no terminal here) nor put the entry back.
"${sudo[@]}" dpkg -i "$deb" </dev/null >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "installing the package again failed"
}
grep -qx 'Hidden=true' /etc/xdg/autostart/kelbo.desktop || fail "reinstalling lost the user's change"

step "apt-get remove kelbo keeps the start-at-login entry, which the session then skips"
"${sudo[@]}" apt-get remove -y -q kelbo >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get remove failed"
}
[[ ! -e /usr/bin/kelbo ]] || fail "apt-get remove left /usr/bin/kelbo"
grep -qx 'Hidden=true' /etc/xdg/autostart/kelbo.desktop || fail "apt-get remove lost the user's entry"
grep -qx 'TryExec=/usr/bin/kelbo' /etc/xdg/autostart/kelbo.desktop ||
    fail "the start-at-login entry has no TryExec: sessions would start a removed program"

step "apt-get purge kelbo"
"${sudo[@]}" apt-get purge -y -q kelbo >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get purge failed"
}
installed=
dpkg-query -W -f='${Status}' kelbo 2>/dev/null | grep -q 'installed' && fail "kelbo is still installed"
left=()
while IFS= read -r path; do
    [[ $path == /. ]] && continue
    grep -qxF "$path" "$work/existed-before" && continue
    [[ -e $path || -L $path ]] && left+=("$path")
done <"$work/package-files"
((${#left[@]} == 0)) || fail "left after purge: ${left[*]}"
echo "package: ok"
