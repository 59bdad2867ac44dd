#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the data file changed on disk under a running Kelbo, in the sway session of the
# tests: a headless sway with waybar's tray (the item's ToolTip read over D-Bus) and dunst as the
# notification service (its calls watched with dbus-monitor), on a private session bus. Kelbo
# starts with a meeting in three days and nothing today; then, with no click:
#   Syncthing's way (a temporary file renamed over the data file) brings Alice's birthday of today
#     and another appointment: the tooltip follows, the candle burns, one Notify names Alice;
#   an editor's way (the file truncated, then written in place) brings Bruno's birthday and an
#     appointment of today: the tooltip follows, one more Notify with every line of today;
#   the same file written again: no Notify;
#   a sync tool's conflict copy beside the file: one Notify "Kelbo : copie en conflit" naming it.
# How long each change took to show is printed. As root the test runs itself as user nobody
# (sway refuses root).
# Usage: file_watch.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
run_as_nobody_when_root file_watch.sh
needs sway waybar swaymsg dbus-daemon dbus-monitor gdbus dunst

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
config_home

read -r in3_day in3_month in3_year < <(date -d "$today_iso +3 days" '+%d %m %Y')
read -r in5_day in5_month in5_year < <(date -d "$today_iso +5 days" '+%d %m %Y')
alice="$today_day|$today_month|1990|Alice"
# No start-up wait.
data_file "0 1 1" -- "$in3_day|$in3_month|$in3_year|Réunion" >"$data"

session_bus
sway_session
waybar_tray
notification_service
# notify_field N: the strings of the calls to Notify: N = 3 the summary, 4 the body's first line.
notify_field()
{
    awk -v want="$1" '/member=Notify/ { strings = 0; on = 1 }
        on && /^   string "/ { if (++strings == want) print }' "$work/monitor.log"
}

QT_QPA_PLATFORM=wayland "$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")

step "kelbo starts; its tooltip names the meeting"
kx_wait 15 sni_item >/dev/null || fail "no item registered with the watcher"
service=$(sni_item)
tip_shows()
{
    sni_property "$service" ToolTip | grep -qF "$1"
}
kx_wait 10 tip_shows 'Plus que 3 jours pour : Réunion' ||
    fail "tooltip at the start: $(sni_property "$service" ToolTip)"
sleep 1
notify_count 0 || fail "a Notify with nothing today"

# shown_within START TEXT: the tooltip comes to show TEXT; prints how long it took since START
# (nanoseconds since the epoch).
shown_within()
{
    local start=$1 text=$2 took
    kx_wait 10 tip_shows "$text" || fail "the tooltip did not follow: $(sni_property "$service" ToolTip)"
    took=$((($(date +%s%N) - start) / 1000000))
    echo "  shown after ${took} ms"
}

step "Syncthing's way: a temporary file renamed over the data file"
data_file "0 1 1" "$alice" -- "$in5_day|$in5_month|$in5_year|Dentiste" >"$folder/.syncthing.Kelbconf.ini.tmp"
start=$(date +%s%N)
mv -f "$folder/.syncthing.Kelbconf.ini.tmp" "$data" || fail "cannot rename over the data file"
shown_within "$start" 'Plus que 5 jours pour : Dentiste'
kx_wait 5 notify_count 1 || fail "no Notify for Alice's birthday"
notify_field 4 | grep -q '^   string "C.est l.anniversaire de Alice pour ses [0-9]* ans"$' ||
    fail "body: $(notify_field 4)"
first=$(sni_property "$service" IconPixmap | md5sum)
burning()
{
    [[ "$(sni_property "$service" IconPixmap | md5sum)" != "$first" ]]
}
kx_wait 3 burning || fail "the candle does not burn"
shot file-watch-syncthing

step "an editor's way: the file truncated, then written in place"
: >"$data"
start=$(date +%s%N)
sleep 0.1
data_file "0 1 1" "$alice" "$today_day|$today_month|0|Bruno" -- \
    "$today_day|$today_month|$today_year|Banque" >>"$data"
shown_within "$start" 'dernier jour pour : Banque'
kx_wait 5 notify_count 2 || fail "no Notify for the new lines of today"
grep -q "C'est l'anniversaire Bruno aujourd'hui !" "$work/monitor.log" ||
    fail "the Notify lacks Bruno's birthday"
grep -q "Aujourd'hui dernier jour pour : Banque" "$work/monitor.log" ||
    fail "the Notify lacks the appointment of today"

step "the same file written again: nothing new to tell"
cp "$data" "$folder/.copy.tmp" || fail "cannot copy the data file"
mv -f "$folder/.copy.tmp" "$data" || fail "cannot rename over the data file"
sleep 2.5
notify_count 2 || fail "the same lines were told again"

step "a conflict copy beside the file: named in one Notify"
copy="Kelbconf.sync-conflict-20261213-101010-ABCDEF.ini"
cp "$data" "$folder/$copy"
kx_wait 5 notify_count 3 || fail "no Notify for the conflict copy"
[[ "$(notify_field 3 | tail -n1)" == '   string "Kelbo : copie en conflit"' ]] ||
    fail "summary: $(notify_field 3 | tail -n1)"
grep -qF "du fichier de données : $copy. Kelbo ne la lit pas : comparez-la avec $data," \
    "$work/monitor.log" || fail "the Notify does not name the copy and the file"
sleep 2
notify_count 3 || fail "the copy was named twice"
shot file-watch-conflict

kx_ended "$kelbo_pid" && fail "kelbo has ended"
echo "PASS"
