#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Kelbo from a build into a private DESTDIR and checks what a desktop needs: the binary,
# the menu entry, the start-at-login entry, the icons, the manual page and the AppStream
# metainfo; that `make install` builds all of that and nothing else; then installs it again and
# removes it all, with the folders the install made but none that was there before.
# Usage: check-install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
dest=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$dest" "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (desktop-file-utils)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (appstream)"
command -v man >/dev/null || fail "man is missing (man-db)"
command -v ninja >/dev/null || fail "ninja is missing (ninja-build)"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
# Folders there before the install, empty: one that the install puts files in, one on the way
# to another.
before=("$dest$prefix/bin" "$dest$prefix/share/man")
mkdir -p "${before[@]}"
DESTDIR=$dest cmake --install "$build" >/dev/null
autostart=$(grep -o '[^"]*autostart' "$build/dist/cmake_install.cmake" | head -n 1)
[[ -n $autostart ]] || fail "no start-at-login entry among the install rules"

binary=$dest$prefix/bin/kelbo
[[ -x $binary ]] || fail "no binary at $binary"
"$binary" --version | grep -q '^Kelbo ' || fail "the installed binary does not run"

# The desktop program is a library of Kelbo's own, in its private folder, that the installed
# kelbo loads from there (not from the build tree). A platform that does not exist ends the GUI
# at its first step, once the library is loaded and running.
gui=$(find "$dest$prefix" -name 'libkelbo-gui.so')
[[ $gui == "$dest$prefix"/lib*/kelbo/libkelbo-gui.so ]] || fail "no GUI library in lib/kelbo: '$gui'"
# The sound library, which the GUI library loads from its own folder when a sound is to play,
# and the birthday tune it plays, in Kelbo's data folder.
[[ -f $(dirname "$gui")/libkelbo-sound.so ]] || fail "no sound library beside the GUI library"
# The sound player beside it, which loads it: here without a sound server, it loads the installed
# library and says it cannot play (1), or plays on some other device (0).
player=$(dirname "$gui")/kelbo-play
[[ -x $player ]] || fail "no sound player beside the sound library"
status=0
env -u DISPLAY PULSE_SERVER=unix:/nonexistent "$player" "$(dirname "$gui")/libkelbo-sound.so" \
    event bell >/dev/null 2>&1 || status=$?
[[ $status == 0 || $status == 1 ]] || fail "the installed sound player ended with status $status"
cmp -s "$src/resources/birthday.wav" "$dest$prefix/share/kelbo/Kelsnd.wav" ||
    fail "no birthday tune at $dest$prefix/share/kelbo/Kelsnd.wav"
gui_start()
{
    (
        ulimit -c 0
        cd "$scratch"
        exec env QT_QPA_PLATFORM=kelbo-none XDG_CONFIG_HOME="$scratch/config" \
            XDG_RUNTIME_DIR="$scratch/run" "$@" "$binary"
    ) >"$scratch/gui.out" 2>&1
}
mkdir -m 700 "$scratch/run"
gui_start env LD_DEBUG=libs && fail "the installed kelbo started on a platform that does not exist"
grep -q "calling init: $dest/.*/libkelbo-gui.so" "$scratch/gui.out" ||
    fail "the installed kelbo did not load the installed GUI library: $(grep kelbo-gui "$scratch/gui.out")"
grep -q 'kelbo-none' "$scratch/gui.out" || fail "the GUI library did not start: $(tail -n 3 "$scratch/gui.out")"
# The single instance talks over plain local sockets: the GUI library must not bring QtNetwork
# (and the Kerberos and proxy libraries it needs) into every start.
if grep -q 'calling init: .*libQt6Network' "$scratch/gui.out"; then
    fail "the GUI library loads QtNetwork: $(grep -o 'calling init: .*libQt6Network.*' "$scratch/gui.out")"
fi
# Without its library, kelbo says so and ends.
mv "$gui" "$scratch/gui.away"
status=0
gui_start || status=$?
[[ $status == 1 ]] || fail "kelbo without its GUI library ended with status $status"
grep -q '^Kelbo ne peut pas démarrer : .*libkelbo-gui.so' "$scratch/gui.out" ||
    fail "kelbo without its GUI library said: $(cat "$scratch/gui.out")"
"$binary" --version | grep -q '^Kelbo ' || fail "without its GUI library kelbo --version does not run"
mv "$scratch/gui.away" "$gui"

# The calendar export is a library of its own too, loaded for --export-ics only.
ics=$(dirname "$gui")/libkelbo-ics.so
[[ -f $ics ]] || fail "no calendar library beside the GUI library"
mkdir -p "$scratch/config/kelbo"
cp "$src/tests/fixtures/example.ini" "$scratch/config/kelbo/Kelbconf.ini"
XDG_CONFIG_HOME="$scratch/config" LD_DEBUG=libs "$binary" --export-ics >"$scratch/ics.out" 2>"$scratch/ics.err" ||
    fail "the installed kelbo --export-ics failed: $(grep -v '^ *[0-9]*:' "$scratch/ics.err")"
grep -q "calling init: $dest/.*/libkelbo-ics.so" "$scratch/ics.err" ||
    fail "the installed kelbo did not load the installed calendar library"
grep -q '^BEGIN:VCALENDAR' "$scratch/ics.out" || fail "kelbo --export-ics wrote no calendar"
mv "$ics" "$scratch/ics.away"
status=0
XDG_CONFIG_HOME="$scratch/config" "$binary" --export-ics >/dev/null 2>"$scratch/ics.err" || status=$?
[[ $status == 1 ]] || fail "kelbo --export-ics without its library ended with status $status"
grep -q "^Impossible d'exporter le calendrier : .*libkelbo-ics.so" "$scratch/ics.err" ||
    fail "kelbo --export-ics without its library said: $(cat "$scratch/ics.err")"
mv "$scratch/ics.away" "$ics"

# The accounts' network library, loaded by the account and sync commands only: a sync with an
# account loads the installed one (and fails here, with no secret store to ask), a sync without
# an account loads no network library, and without the library kelbo says so.
dav=$(dirname "$gui")/libkelbo-dav.so
[[ -f $dav ]] || fail "no network library beside the GUI library"
dav_sync()
{
    XDG_CONFIG_HOME="$scratch/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" \
        LD_DEBUG=libs "$binary" --sync >/dev/null 2>"$scratch/dav.err"
}
dav_sync && fail "kelbo --sync without an account succeeded"
grep -q 'calling init: .*libQt6Network' "$scratch/dav.err" && fail "kelbo --sync without an account loads QtNetwork"
grep -q 'calling init: .*libkelbo-dav' "$scratch/dav.err" && fail "kelbo --sync without an account loads libkelbo-dav"
printf '[account]\nurl=http://127.0.0.1:1/\nuser=alice\naddressbook=http://127.0.0.1:1/alice/book/\n' \
    >"$scratch/config/kelbo/kelbo-accounts.ini"
dav_sync && fail "kelbo --sync without a secret store succeeded"
grep -q "calling init: $dest/.*/libkelbo-dav.so" "$scratch/dav.err" ||
    fail "the installed kelbo --sync did not load the installed network library"
grep -q '^Synchronisation impossible avec ' "$scratch/dav.err" ||
    fail "kelbo --sync without a secret store said: $(grep -v '^ *[0-9]*:' "$scratch/dav.err")"
mv "$dav" "$scratch/dav.away"
status=0
dav_sync || status=$?
[[ $status == 1 ]] || fail "kelbo --sync without its library ended with status $status"
grep -q "^Impossible de charger la bibliothèque réseau de Kelbo : .*libkelbo-dav.so" "$scratch/dav.err" ||
    fail "kelbo --sync without its library said: $(grep -v '^ *[0-9]*:' "$scratch/dav.err")"
mv "$scratch/dav.away" "$dav"
rm "$scratch/config/kelbo/kelbo-accounts.ini"

# Each of Kelbo's libraries exports its entry point and nothing else, so that the copies of the
# static libraries inside it stay its own.
for library in "$gui=kelbo_gui_main" "$(dirname "$gui")/libkelbo-sound.so=kelbo_sound_new_player" \
    "$ics=kelbo_ics_export" "$dav=kelbo_dav_operations"; do
    exported=$(nm -D --defined-only "${library%=*}" | awk '{ print $3 }')
    [[ $exported == "${library##*=}" ]] || fail "${library%=*} exports: ${exported//$'\n'/ }"
done

menu=$dest$prefix/share/applications/kelbo.desktop
login=$dest$autostart/kelbo.desktop
for entry in "$menu" "$login"; do
    [[ -f $entry ]] || fail "missing $entry"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    grep -qx "Exec=$prefix/bin/kelbo" "$entry" || fail "$entry does not start the installed binary"
    grep -qx 'Name=Kelbo' "$entry" || fail "$entry has no name"
done
# English by default, as desktops expect, and French where the session is.
for entry in "$menu" "$login"; do
    grep -qE '^Comment=Reminds you of ' "$entry" || fail "$entry has no English comment"
done
grep -qx "Comment\[fr\]=Rappelle les anniversaires et les rendez-vous des quatorze prochains jours" \
    "$menu" || fail "the menu entry's comment has no French variant"
grep -qx "Comment\[fr\]=Rappelle les anniversaires et les rendez-vous au démarrage de la session" \
    "$login" || fail "the start-at-login entry's comment has no French variant"

icons=$dest$prefix/share/icons/hicolor
[[ -s $icons/scalable/apps/kelbo.svg ]] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/kelbo.png
    [[ -s $png ]] || fail "no ${size}px icon"
    # A PNG's width and height are the two big-endian words after "IHDR".
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x${height}"
done

# man looks the page up under the installed prefix as it does under /usr.
man_page=$(MANPATH=$dest$prefix/share/man man -w kelbo 2>/dev/null) ||
    fail "man -w kelbo does not find the manual page under $dest$prefix/share/man"
[[ $man_page == "$dest$prefix/share/man/man1/kelbo.1" ]] || fail "the manual page is at $man_page"
grep -qF "$autostart/kelbo.desktop" "$man_page" ||
    fail "the manual page does not name the start-at-login entry $autostart/kelbo.desktop"

metainfo=$(find "$dest$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
[[ $(grep -c . <<<"$metainfo") == 1 && -f $metainfo ]] ||
    fail "expected one metainfo file under $dest$prefix/share/metainfo, found: $metainfo"
appstreamcli validate --no-net "$metainfo" >&2 || fail "$metainfo does not validate"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[[ -f $dest$prefix/share/applications/$launchable ]] ||
    fail "the metainfo launches '$launchable', which is not the installed menu entry"

# `make install` builds the target kelbo-installable only: every file that the install copies
# from the build tree and that a build step makes, and no test, benchmark or fuzzer.
[[ -f $build/build.ninja ]] || fail "$build is not a Ninja build folder"
built=$(ninja -C "$build" -t graph kelbo-installable | sed -n 's/^"[^"]*" \[label="\([^"]*\)".*/\1/p')
extra=$(grep -E '^(tests|bench|fuzz)/' <<<"$built" | head -n 3 || true)
[[ -z $extra ]] || fail "kelbo-installable builds what is not installed: ${extra//$'\n'/ }"
copied=$(find "$build" -name cmake_install.cmake -exec grep -h 'file(INSTALL' {} + |
    grep -o "\"$build/[^\"]*\"" | tr -d '"' | sort -u)
[[ -n $copied ]] || fail "no file copied from the build tree among the install rules"
while IFS= read -r file; do
    file=${file#"$build"/}
    # What CMake writes as it configures (the menu entry, the manual page) has no build step.
    ninja -C "$build" -t query "$file" 2>/dev/null | grep -q '^  input: ' || continue
    grep -qxF "$file" <<<"$built" || fail "kelbo-installable does not build $file, which is installed"
done <<<"$copied"

# A second install over the first, and a file of another program in a folder that the install
# made: the uninstall removes Kelbo's files and the folders the install made once empty, and
# leaves the other program's file with its folders and the folders that were there before.
DESTDIR=$dest cmake --install "$build" >/dev/null
other=$dest$prefix/share/icons/hicolor/48x48/apps/other.png
: >"$other"
DESTDIR=$dest "$src/scripts/uninstall" "$build" >/dev/null
expected=$(for kept in "${before[@]}" "$other"; do
    while [[ $kept != "$dest" ]]; do
        echo "$kept"
        kept=$(dirname "$kept")
    done
done | LC_ALL=C sort -u)
left=$(find "$dest" -mindepth 1 | LC_ALL=C sort)
[[ $left == "$expected" ]] ||
    fail "left after uninstall: $(diff <(echo "$expected") <(echo "$left") | grep '^[<>]' | head -n 10)"
echo "install and uninstall: ok"
