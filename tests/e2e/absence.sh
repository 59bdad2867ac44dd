#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: what fell while the computer was off. A private session bus with dunst as the
# notification service and dbus-monitor listening, the real kelbo on a private X server with
# trayer. The day of the last pass is set back 8 days; the data file holds birthdays and
# appointments of the week missed, and others around it:
#   a start killed during its start-up display tells nothing and leaves the day as it was;
#   the next start sends one Notify "Pendant votre absence" with a line for each birthday and
#     appointment of the week, in the order of the days, and records today, in a private file;
#   a second start the same day sends nothing.
# With KELBO_E2E_SHOTS set, the notification on screen is saved there as away-week.png.
# Usage: absence.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo dbus-daemon dbus-monitor dunst stat

# day OFFSET FORMAT: the day OFFSET days from today, in date's FORMAT.
day()
{
    date -d "$today_iso $1 days" "+$2"
}

# away_file DELAY: the data file, with a start-up delay of DELAY seconds.
away_file()
{
    data_file "$1 1 1" \
        "$(day -9 '%d|%m')|1980|Trop tôt" "$(day -8 '%d|%m')|1985|Vu" \
        "$(day -6 '%d|%m')|1990|Marie" "$(day -2 '%d|%m')|0|Paul" \
        -- "$(day -4 '%d|%m|%Y')|Dentiste à 14 h" "$(day -3 '%d|%m')|0|Marché" \
        "$(day -5 '%d|%m')|$(($(day -5 %Y) + 1))|L'an prochain" "$(day 2 '%d|%m|%Y')|Bientôt"
}
expected=(
    "Le $(day -6 %d/%m), c'était l'anniversaire de Marie pour ses $(($(day -6 %Y) - 1990)) ans"
    "Le $(day -4 %d/%m) : Dentiste à 14 h"
    "Le $(day -3 %d/%m) : Marché"
    "Le $(day -2 %d/%m), c'était l'anniversaire de Paul"
)
config_home
away_file 5 >"$data"
# As a run of 8 days ago left it: private, in a private folder.
(umask 077 && mkdir -p "$(dirname "$last_pass")")
(umask 077 && day -8 %F >"$last_pass")

kx_start "$work" || fail "no virtual display with a tray host"
session_bus
# Lines wrapped rather than cut, and a notification that stays long enough to be looked at.
cat >"$work/dunstrc" <<'CONF'
[global]
    width = 560
    word_wrap = yes
    font = DejaVu Sans 10
[urgency_normal]
    timeout = 30
CONF
dunst_config="$work/dunstrc"
notification_service

# The body of the first Notify, as dbus-monitor prints it: from the fourth string, the lines up to
# the closing quote.
first_body()
{
    awk '/member=Notify/ { strings = 0; on = 1 }
        on && /^   string "/ { if (++strings == 4) { body = 1; sub(/^   string "/, "") } }
        body { if (sub(/"$/, "")) { print; exit } print }' "$work/monitor.log"
}

step "a start killed during its start-up display tells nothing and records nothing"
"$kelbo" >"$work/kelbo-killed.log" 2>&1 &
killed=$!
KX_PIDS+=("$killed")
main_shown()
{
    kx_main_window >/dev/null
}
kx_wait 15 main_shown || fail "no start-up display"
kill -KILL "$killed"
wait "$killed" 2>/dev/null
sleep 0.5
notify_count 0 || fail "a Notify before the end of the start-up display"
[[ "$(cat "$last_pass")" == "$(day -8 %F)" ]] || fail "the killed start changed the day: $(cat "$last_pass")"

step "the next start sends one Notify with the week missed"
away_file 0 >"$data"
"$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")
kx_wait 15 notify_count 1 || fail "no Notify from the start"
sleep 1
shot away-week
notify_count 1 || fail "more than one Notify at the start"
awk '/member=Notify/ { strings = 0; on = 1 } on && /^   string "/ { if (++strings == 3) print }' \
    "$work/monitor.log" | grep -qx '   string "Pendant votre absence"' ||
    fail "the summary is not \"Pendant votre absence\""
body=$(first_body)
[[ "$body" == "$(printf '%s\n' "${expected[@]}")" ]] ||
    fail "the lines differ:
$body
--- expected:
$(printf '%s\n' "${expected[@]}")"
[[ "$(cat "$last_pass")" == "$today_iso" ]] || fail "today not recorded: $(cat "$last_pass")"
[[ "$(stat -c %a "$last_pass")" == 600 ]] || fail "the day's file is not private"

step "a second start the same day sends nothing"
kill -TERM "$kelbo_pid"
ended_with "$kelbo_pid" 0 "kelbo"
"$kelbo" >"$work/kelbo-again.log" 2>&1 &
again=$!
KX_PIDS+=("$again")
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer after the second start"
sleep 2
notify_count 1 || fail "the second start sent a Notify"
kx_ended "$again" && fail "kelbo has ended"
echo "PASS"
