#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: one Kelbo per user, on a private X server with trayer as the tray host.
# - A second start while Kelbo runs brings the running Kelbo's main window forward, with lists
#   read afresh from the file, leaves exactly one icon in the tray, and ends with status 0.
# - `kelbo --list` runs beside the running Kelbo and lists what the file holds.
# - A start from another environment (without XDG_RUNTIME_DIR) reaches the same running Kelbo.
# - A Kelbo killed outright leaves its lock file behind; the next start runs all the same, and a
#   start after that reaches the new one.
# A missing tool is a failure.
# Usage: single_instance.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo xprop import convert comm

config_home

# write_data APPOINTMENT: the data file in the program's own format, with a start-up delay of
# 1 second, a birthday today and, when APPOINTMENT is not empty, an appointment of today.
write_data()
{
    birthday_file 1 "$1" >"$data.new" && mv "$data.new" "$data"
}

# main_window_of PID: prints the id of the visible main window when process PID owns it.
main_window_of()
{
    local main
    main=$(kx_main_window_only) && [[ "$(xdotool getwindowpid "$main" 2>/dev/null)" == "$1" ]] &&
        echo "$main"
}

# start LOG: starts kelbo and sets $pid to it.
start()
{
    kx_spawn "$work/$1" "$kelbo"
    pid=${KX_PIDS[-1]}
}

# A Kelbo that has started: its start-up display came and went, its icon is in the tray, alone.
started()
{
    local main
    kx_wait 15 main_window_of "$1" >/dev/null || fail "$2: no start-up display"
    main=$(main_window_of "$1")
    kx_wait 15 kx_hidden "$main" || fail "$2: the window did not hide"
    kx_wait 15 kx_tray_icon_count 1 || fail "$2: not one icon in the tray: $(kx_tray_icons | wc -l)"
}

kx_start "$work" || fail "no virtual display with a tray host"

step "kelbo starts and hides in the tray"
write_data ""
start first.log
first=$pid
started "$first" "the first kelbo"

step "kelbo --list runs beside it"
write_data "Dentiste"
listing=$("$kelbo" --list --date "$today_iso") || fail "kelbo --list failed beside kelbo"
grep -qxF "  Aujourd'hui dernier jour pour : Dentiste" <<<"$listing" ||
    fail "kelbo --list does not list the appointment:
$listing"
kx_ended "$first" && fail "the first kelbo ended"

step "a second start shows the first one's window, with fresh lists, and ends with status 0"
start second.log
second=$pid
ended_with "$second" 0 "the second kelbo"
kx_wait 10 main_window_of "$first" >/dev/null || fail "the first kelbo's window did not show"
main=$(main_window_of "$first")
# The appointment written after the first pass shows only if the request ran a new pass.
kx_wait 10 kx_main_list_shows "$main" 3 || fail "the appointments' list was not read afresh"
kx_main_list_shows "$main" 2 || fail "today's birthday is missing from the window"
kx_tray_icon_count 1 || fail "not one icon in the tray: $(kx_tray_icons | wc -l)"
kx_ended "$first" && fail "the first kelbo ended"

step "a start from another environment (no XDG_RUNTIME_DIR: cron, ssh) finds the same Kelbo"
kx_spawn "$work/other.log" env -u XDG_RUNTIME_DIR XDG_CACHE_HOME="$work/cache" "$kelbo"
ended_with "${KX_PIDS[-1]}" 0 "the start from another environment"
kx_tray_icon_count 1 || fail "not one icon in the tray: $(kx_tray_icons | wc -l)"
kx_ended "$first" && fail "the first kelbo ended"

step "a kelbo killed outright leaves its lock behind"
kill -KILL "$first"
ended_with "$first" 137 "the killed kelbo"
compgen -G "$XDG_RUNTIME_DIR/kelbo-*.lock" >/dev/null || fail "no lock file left by the killed kelbo"
kx_wait 15 kx_tray_icon_count 0 || fail "the killed kelbo's icon stayed in the tray"

step "the next start runs all the same"
start third.log
third=$pid
started "$third" "the start after the crash"

step "and a start after that reaches it"
start fourth.log
ended_with "$pid" 0 "the start after that"
kx_wait 10 main_window_of "$third" >/dev/null || fail "the running kelbo's window did not show"
kx_tray_icon_count 1 || fail "not one icon in the tray: $(kx_tray_icons | wc -l)"

step "\"Quitter\" ends it with status 0"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$third" 0 "the running kelbo"
echo "PASS"
