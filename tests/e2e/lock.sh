#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: Kelbo's lock, on a private X server with trayer as the tray host.
# - The lock and the socket live in $XDG_RUNTIME_DIR, private to the user; SIGTERM and SIGHUP (the
#   end of a session) end Kelbo with status 0, taking its lock, its socket and its icon with it.
# - A lock that nobody answers for, garbled or written on another host, does not stop the next
#   start; that Kelbo then answers a start after it.
# - A runtime folder that other users may write in is passed over: the lock and the socket go to
#   Kelbo's folder in the cache folder, where a second start reaches the running Kelbo.
# - A start that cannot go on (Kelbo's folder in the cache folder is a link) says why in a box
#   titled "Kelbo" and ends with status 1.
# A missing tool is a failure.
# Usage: lock.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo xprop import convert comm stat

config_home
birthday_file 1 >"$data"

main_window_of()
{
    local main
    main=$(kx_main_window_only) && [[ "$(xdotool getwindowpid "$main" 2>/dev/null)" == "$1" ]] &&
        echo "$main"
}

# How start and reached run kelbo.
run=("$kelbo")

# start NAME: starts kelbo, sets $pid, and waits until it has hidden in the tray, alone.
start()
{
    local main
    kx_spawn "$work/$1.log" "${run[@]}"
    pid=${KX_PIDS[-1]}
    kx_wait 15 main_window_of "$pid" >/dev/null || fail "$1: no start-up display"
    main=$(main_window_of "$pid")
    kx_wait 15 kx_hidden "$main" || fail "$1: the window did not hide"
    kx_wait 15 kx_tray_icon_count 1 || fail "$1: not one icon in the tray"
}

# reached NAME: a start beside the running Kelbo $pid shows its window and ends with status 0.
reached()
{
    kx_spawn "$work/$1.log" "${run[@]}"
    ended_with "${KX_PIDS[-1]}" 0 "$1"
    kx_wait 10 main_window_of "$pid" >/dev/null || fail "$1: the running kelbo's window did not show"
    kx_tray_icon_count 1 || fail "$1: not one icon in the tray"
}

locks()
{
    compgen -G "$XDG_RUNTIME_DIR/kelbo-*.lock"
}

sockets()
{
    find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'kelbo-*.socket' -type s | grep .
}

kx_start "$work" || fail "no virtual display with a tray host"

for signal in TERM HUP; do
    step "SIG$signal ends kelbo cleanly: lock, socket and icon go"
    start "sig$signal"
    lock=$(locks) || fail "no lock in \$XDG_RUNTIME_DIR"
    [[ "$(stat -c %a "$lock")" == 600 ]] || fail "the lock is not private: $(stat -c %a "$lock")"
    sockets >/dev/null || fail "no socket in \$XDG_RUNTIME_DIR"
    [[ -z "$(find "$folder" -name '*.lock')" ]] || fail "a lock in the data folder"
    kill "-$signal" "$pid"
    ended_with "$pid" 0 "kelbo after SIG$signal"
    locks >/dev/null && fail "SIG$signal left the lock: $(locks)"
    sockets >/dev/null && fail "SIG$signal left the socket: $(sockets)"
    kx_wait 10 kx_tray_icon_count 0 || fail "SIG$signal left the icon in the tray"
done

# A lock nobody answers for: kelbo killed outright, its lock then overwritten.
for kind in garbled "another host" empty; do
    step "a $kind lock left behind does not stop the next start"
    start "before-$kind"
    lock=$(locks) || fail "no lock in \$XDG_RUNTIME_DIR"
    kill -KILL "$pid"
    ended_with "$pid" 137 "the killed kelbo"
    kx_wait 10 kx_tray_icon_count 0 || fail "the killed kelbo's icon stayed in the tray"
    case $kind in
    garbled) printf '\x01\xfe garbage\n\n' >"$lock" ;;
    "another host") printf '%s\nkelbo\nanother-host\n0123456789abcdef\n' "$$" >"$lock" ;;
    empty) : >"$lock" ;;
    esac
    start "after-$kind"
    reached "reach-$kind"
    kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
    ended_with "$pid" 0 "kelbo"
done

step "a runtime folder open to all is passed over for the cache folder"
mkdir -m 777 "$work/open-runtime"
mkdir -p "$work/tmp"
run=(env XDG_RUNTIME_DIR="$work/open-runtime" XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp"
    "$kelbo")
start open-runtime
find "$work/cache/kelbo" -maxdepth 1 -name 'kelbo-*.socket' -type s | grep -q . ||
    fail "no socket in the cache folder"
[[ "$(stat -c %a "$work/cache/kelbo")" == 700 ]] ||
    fail "the cache folder is not private: $(stat -c %a "$work/cache/kelbo")"
[[ -z "$(ls -A "$work/open-runtime")" ]] || fail "kelbo used the open runtime folder"
[[ ! -e "$work/tmp/kelbo-$(id -u)" ]] || fail "kelbo used the temp folder"
reached open-runtime-again
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$pid" 0 "kelbo"

step "a start that cannot go on says why in a box and ends with status 1"
# Without a private runtime folder the lock goes to Kelbo's folder in the cache folder; a link
# there could lead anywhere, so Kelbo refuses it.
mkdir -p "$work/refused-cache" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/refused-cache/kelbo"
XDG_CACHE_HOME="$work/refused-cache" XDG_RUNTIME_DIR="" kx_spawn "$work/refused.log" "$kelbo"
refused=${KX_PIDS[-1]}
kx_wait 15 kx_dialog Kelbo >/dev/null || fail "no message box titled \"Kelbo\""
box=$(kx_dialog Kelbo)
kx_wait 5 grep -qF \
    "Kelbo ne peut pas démarrer : $work/refused-cache/kelbo est un lien symbolique, pas un dossier" \
    "$work/refused.log" || fail "the box does not say why"
kx_main_window_only >/dev/null && fail "a main window beside the box"
kx_focus "$box" || fail "the box cannot take the keyboard"
xdotool key Return
ended_with "$refused" 1 "the refused start"
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "kelbo wrote through the link"
echo "PASS"
