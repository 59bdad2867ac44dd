#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the advance notice. A private session bus with dunst as the notification
# service and dbus-monitor listening, the real kelbo on a private X server with trayer, its date
# set by libfaketime. Marie's birthday is on 19 March (born in 1970):
#   with the option off, a start on 12 March and one on 18 March tell nothing;
#   after "kelbo --advance 7,1", a start on 12 March sends one Notify "Kelbo : à venir", "Dans 7
#     jours, on fetera les 56 ans de Marie"; a click on the icon and a second start that day send
#     nothing more;
#   a start on 18 March sends one Notify "Kelbo : à venir", "Dans 1 jours, on fetera les 56 ans
#     de Marie"; a second start that day sends nothing more.
# With KELBO_E2E_SHOTS set, the notification on screen is saved there as advance-week.png.
# Usage: advance.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

# libfaketime is preloaded as the faketime command does it, but without that command's own
# process in between, so that kelbo's process id is ours to end. The fake clock starts at 10:00 on
# the day given and runs on; the monotonic clock, which Qt's timers count on, is left alone.
# $LIB is the dynamic loader's own token for the system's library folder.
# shellcheck disable=SC2016
faketime_lib='/usr/$LIB/faketime/libfaketime.so.1'

needs Xvfb trayer xdotool xwininfo dbus-daemon dbus-monitor dunst
[[ "$(LD_PRELOAD=$faketime_lib FAKETIME="@2026-03-12 10:00:00" date +%F 2>/dev/null)" == \
    2026-03-12 ]] || fail "libfaketime does not work here (Debian package libfaketime)"

config_home
data_file "0 1 1" "19|03|1970|Marie" "25|12|1990|Noël" >"$data"
setting="$folder/kelbo-advance.ini"
told="$XDG_STATE_HOME/kelbo/advance-told"

kx_start "$work" || fail "no virtual display with a tray host"
session_bus
# A notification that stays long enough to be looked at.
cat >"$work/dunstrc" <<'CONF'
[global]
    width = 460
    font = DejaVu Sans 10
[urgency_normal]
    timeout = 30
CONF
dunst_config="$work/dunstrc"
notification_service

# summaries: the summary of every call to Notify so far, one a line.
summaries()
{
    awk '/member=Notify/ { strings = 0; on = 1 }
        on && /^   string "/ { if (++strings == 3) { sub(/^   string "/, ""); sub(/"$/, ""); print } }' \
        "$work/monitor.log"
}

# bodies: the body of every call to Notify so far, one a line (each holds one line here).
bodies()
{
    awk '/member=Notify/ { strings = 0; on = 1 }
        on && /^   string "/ { if (++strings == 4) { sub(/^   string "/, ""); sub(/"$/, ""); print } }' \
        "$work/monitor.log"
}

# run_kelbo DAY NAME: starts kelbo on DAY, logging to NAME.log, and waits for its icon; sets
# $kelbo_pid.
run_kelbo()
{
    LD_PRELOAD=$faketime_lib FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME="@$1 10:00:00" \
        "$kelbo" >"$work/$2.log" 2>&1 &
    kelbo_pid=$!
    KX_PIDS+=("$kelbo_pid")
    kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer ($2)"
}

# stop_kelbo: ends the running kelbo as the session's end does.
stop_kelbo()
{
    kill -TERM "$kelbo_pid"
    ended_with "$kelbo_pid" 0 "kelbo"
}

# settle N WHAT: after a moment for whatever kelbo still had to send, exactly N calls to Notify.
settle()
{
    kx_wait 10 notify_count "$1" || fail "$2: $(grep -c 'member=Notify' "$work/monitor.log") Notify"
    sleep 2
    notify_count "$1" || fail "$2: more than $1 Notify"
}

step "the option off: a start a week before and one the day before tell nothing"
run_kelbo 2026-03-12 off-week
settle 0 "off, a week before"
stop_kelbo
run_kelbo 2026-03-18 off-eve
settle 0 "off, the day before"
stop_kelbo
[[ ! -e "$setting" && ! -e "$told" ]] || fail "the option off left a file of its own"
rm -rf "$XDG_STATE_HOME/kelbo"

step "kelbo --advance 7,1 turns the notices on"
out=$("$kelbo" --advance 7,1) || fail "kelbo --advance 7,1 failed"
[[ "$out" == "Prévenir aussi à l'avance : 7, 1 jours avant" ]] || fail "kelbo --advance said: $out"
[[ "$(stat -c %a "$setting")" == 600 ]] || fail "the setting's file is not private"
data_before=$(md5sum <"$data")

step "a week before: one notice"
run_kelbo 2026-03-12 week
settle 1 "a week before"
shot advance-week
[[ "$(summaries)" == "Kelbo : à venir" ]] || fail "summary: $(summaries)"
[[ "$(bodies)" == "Dans 7 jours, on fetera les 56 ans de Marie" ]] || fail "body: $(bodies)"
grep -qx '2026-03-19 7' "$told" || fail "the notice is not recorded: $(cat "$told")"
[[ "$(stat -c %a "$told")" == 600 ]] || fail "the file of the notices told is not private"

step "a click on the icon, then a second start that day: nothing more"
kx_click "$(kx_tray_icon)" 1
kx_wait 10 kx_main_window >/dev/null || fail "the click did not show the window"
settle 1 "a click a week before"
stop_kelbo
run_kelbo 2026-03-12 week-again
settle 1 "a second start a week before"
stop_kelbo

step "the day before: one notice"
run_kelbo 2026-03-18 eve
settle 2 "the day before"
[[ "$(summaries | tail -n 1)" == "Kelbo : à venir" ]] || fail "summary: $(summaries)"
[[ "$(bodies | tail -n 1)" == "Dans 1 jours, on fetera les 56 ans de Marie" ]] ||
    fail "body: $(bodies)"
stop_kelbo
run_kelbo 2026-03-18 eve-again
settle 2 "a second start the day before"
stop_kelbo
[[ "$(md5sum <"$data")" == "$data_before" ]] || fail "the data file changed"
echo "PASS"
