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
# Then the notification service fails, each on a private session bus of its own: there is none;
# the bus starts one that cannot open its display; it answers Notify with an error; it hangs
# (dunst stopped with SIGSTOP). Each time the next start tells the week missed from the tray
# icon's balloon instead, and only then records today.
# With KELBO_E2E_SHOTS set, the notification on screen is saved there as away-week.png, and the
# balloon of each failure as away-balloon-CASE.png.
# Usage: absence.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo dbus-daemon dbus-monitor dunst gdbus stat
python=/usr/bin/python3
"$python" -c 'from gi.repository import Gio' 2>/dev/null || fail "python3-gi is missing"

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
kill -TERM "$again"
ended_with "$again" 0 "kelbo (second start)"

# failing_bus CASE: a private session bus for the case CASE, which starts only the services
# described in $work/CASE/services, exported as the session's; dbus-monitor writes every call to
# the notification service into $work/CASE-monitor.log.
failing_bus()
{
    local dir="$work/$1"
    mkdir -p "$dir/services"
    cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    kx_spawn "$work/$1-bus.log" dbus-daemon --nofork --config-file="$dir/bus.conf"
    kx_wait 10 test -S "$dir/bus" || fail "$1: the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
    kx_spawn "$work/$1-monitor.log" dbus-monitor --session \
        "type='method_call',interface='org.freedesktop.Notifications'"
    sleep 0.5
}

today_recorded()
{
    [[ "$(cat "$last_pass" 2>/dev/null)" == "$today_iso" ]]
}

# balloon: prints the id of a visible window of Kelbo's that is neither its icon nor its main
# window: the icon's balloon, which Qt draws itself for an icon in an X11 tray.
balloon()
{
    local id icon main width
    icon=$(kx_tray_icon) || return 1
    main=$(kx_main_window 2>/dev/null || true)
    for id in $(xdotool search --onlyvisible --classname '^kelbo$' 2>/dev/null); do
        [[ $id == "$icon" || $id == "$main" ]] && continue
        width=$(xwininfo -id "$id" | awk '/^ *Width:/ {print $2}')
        if ((width > 100)); then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# told_by_the_icon CASE: with the day of the last pass 8 days back, a start on the bus of CASE
# asks the notification service, then shows the week missed in the icon's balloon and records
# today; it ends on SIGTERM.
told_by_the_icon()
{
    local case=$1 pid
    (umask 077 && day -8 %F >"$last_pass")
    "$kelbo" >"$work/kelbo-$case.log" 2>&1 &
    pid=$!
    KX_PIDS+=("$pid")
    kx_wait 25 today_recorded || fail "$case: the days missed were not told ($(cat "$last_pass"))"
    kx_wait 5 balloon >/dev/null || fail "$case: no balloon from the icon"
    shot "away-balloon-$case"
    grep -q 'member=GetCapabilities' "$work/$case-monitor.log" ||
        fail "$case: the notification service was not asked first"
    kill -TERM "$pid"
    ended_with "$pid" 0 "kelbo ($case)"
}

step "no notification service: the icon's balloon tells the week missed"
failing_bus absent
told_by_the_icon absent

step "a notification service that cannot open its display: the balloon"
mkdir -p "$work/no-display/services"
cat >"$work/no-display/services/notifications.service" <<'SERVICE'
[D-BUS Service]
Name=org.freedesktop.Notifications
Exec=/usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/dunst
SERVICE
failing_bus no-display
told_by_the_icon no-display

step "a notification service that answers Notify with an error: the balloon"
failing_bus refusing
cat >"$work/refusing.py" <<'PY'
from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
<arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/></method>
</interface></node>"""

def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_dbus_error("org.freedesktop.Notifications.Error.Refused", "refused")

def acquired(connection, name):
    connection.register_object("/org/freedesktop/Notifications",
                               Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)

Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, None, acquired, None)
GLib.MainLoop().run()
PY
kx_spawn "$work/refusing.log" "$python" "$work/refusing.py"
kx_wait 10 bus_name_owned org.freedesktop.Notifications || fail "the refusing service did not start"
told_by_the_icon refusing
grep -q 'member=Notify' "$work/refusing-monitor.log" || fail "refusing: Notify was never sent"

step "a notification service that hangs (SIGSTOP): the balloon after a few seconds"
failing_bus hung
kx_spawn "$work/dunst-hung.log" dunst -config "$dunst_config"
dunst_pid=$!
kx_wait 10 bus_name_owned org.freedesktop.Notifications || fail "dunst did not start"
kill -STOP "$dunst_pid"
told_by_the_icon hung
kill -CONT "$dunst_pid"
echo "PASS"
