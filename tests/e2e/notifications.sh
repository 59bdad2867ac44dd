#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: Kelbo's own desktop notifications. A private session bus with dunst as the
# notification service and dbus-monitor listening, the real kelbo on a private X server with
# trayer. A data file with a birthday and an appointment of today whose text looks like markup:
#   the start sends one Notify: application "Kelbo", hint desktop-entry "kelbo", a picture, and
#     a body that shows the text as typed (dunst reads markup, so it is escaped);
#   a left click on the icon (a new pass, nothing new today) sends nothing;
#   a new birthday of today in the file, then a click: one more Notify.
# Usage: notifications.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo dbus-daemon dbus-monitor dunst

# notified_file NAME...: Alice's birthday today, and the birthdays today of the NAMEs (no year),
# an appointment of today that looks like markup, no start-up display.
notified_file()
{
    local birthdays=("$today_day|$today_month|1990|Alice") name
    for name in "$@"; do
        birthdays+=("$today_day|$today_month|0|$name")
    done
    data_file "0 1 1" "${birthdays[@]}" -- "$today_day|$today_month|$today_year|<b>Dentiste</b> & Cie"
}
config_home
notified_file >"$data"

kx_start "$work" || fail "no virtual display with a tray host"
session_bus
notification_service

# notify_field N: the strings of the calls to Notify as dbus-monitor prints them: N = 1 the
# application name, 3 the summary, 4 the body (its first line).
notify_field()
{
    awk -v want="$1" '/member=Notify/ { strings = 0; on = 1 }
        on && /^   string "/ { if (++strings == want) print }' "$work/monitor.log"
}

"$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")

step "the start sends one Notify of Kelbo's own"
kx_wait 15 notify_count 1 || fail "no Notify from the start"
sleep 1
notify_count 1 || fail "more than one Notify at the start"
[[ "$(notify_field 1)" == '   string "Kelbo"' ]] || fail "application name: $(notify_field 1)"
notify_field 4 | grep -q '^   string "C.est l.anniversaire de Alice pour ses [0-9]* ans$' ||
    fail "body: $(notify_field 4)"
grep -q 'Aujourd.hui dernier jour pour : &lt;b&gt;Dentiste&lt;/b&gt; &amp; Cie"' "$work/monitor.log" ||
    fail "the appointment's text is not escaped for a service that reads markup"
grep -A1 'string "desktop-entry"' "$work/monitor.log" | grep -q 'string "kelbo"' ||
    fail "no hint desktop-entry \"kelbo\""
grep -q 'string "image-data"' "$work/monitor.log" || fail "no picture"

step "a click on the icon makes a pass with nothing new: no Notify"
kx_wait 10 kx_tray_icon >/dev/null || fail "no icon in trayer"
main_shown()
{
    kx_main_window >/dev/null
}
kx_click "$(kx_tray_icon)" 1
kx_wait 10 main_shown || fail "the click did not show the window"
main=$(kx_main_window)
sleep 1.5
notify_count 1 || fail "a pass with nothing new sent a Notify"

step "a new birthday of today, then a pass: one more Notify with every line of today"
notified_file Bruno >"$data"
kx_click_twips "$main" 4695 120 3840 1815 345 # "&Masquer"
kx_wait 5 kx_hidden "$main" || fail "\"Masquer\" did not hide the window"
kx_click "$(kx_tray_icon)" 1
kx_wait 10 notify_count 2 || fail "the new line sent no Notify"
grep -q "C'est l'anniversaire Bruno aujourd'hui !" "$work/monitor.log" ||
    fail "the second Notify lacks the new line"
sleep 1
notify_count 2 || fail "more than one Notify for the new line"
kx_ended "$kelbo_pid" && fail "kelbo has ended"
echo "PASS"
