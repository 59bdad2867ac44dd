#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: Kelbo as a screen reader meets it. A private session bus with the AT-SPI bus
# and registry (at-spi2-core), the real kelbo on a private X server with trayer, its accessibility
# on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), and a data file with a birthday today, one in three days
# and one of unknown year, an appointment today and one of every year. A left click on the icon
# shows the window; accessibility.py (under /usr/bin/python3, where Debian's pyatspi lives) then
# prints the accessible tree of both windows, checks their names, reads every text piece by piece
# at every offset (each answer within a second), walks them with the keyboard and hears the
# entries the browse bars show as they move. "Quitter" in the tray menu ends kelbo with status 0.
# A missing tool is a failure.
# Usage: accessibility.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo dbus-daemon dbus-send
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || fail "$python cannot import pyatspi (python3-pyatspi)"

# In three days: a line of the coming birthdays.
read -r soon_day soon_month < <(date -d '+3 days' '+%d %m')
config_home
# Shown on a click on the icon only, not at the start; names in windows-1252.
data_file "0 0 1" "$today_day|$today_month|1990|Alice" "$soon_day|$soon_month|1985|"$'L\xe9a' \
    "15|08|0|Marc" -- "$today_day|$today_month|$today_year|Dentiste" "24|05|0|"$'F\xeate des voisins' \
    >"$data"

kx_start "$work" || fail "no virtual display with a tray host"
session_bus

step "the accessibility bus and its registry"
accessibility_bus

step "kelbo starts with its accessibility on; a left click on the icon shows the window"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
    "$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer"
kx_click "$(kx_tray_icon)" 1
kx_wait 10 kx_main_window >/dev/null || fail "the left click did not show the window"
kx_focus "$(kx_main_window)" || fail "the main window cannot take the keyboard"

step "the accessible tree as a screen reader reads it, and the keyboard"
"$python" "$here/accessibility.py" \
    "Anniversaire 2 sur 3 : Léa, $soon_day/$soon_month/1985" \
    "Anniversaire 3 sur 3 : Marc, 15/08, année inconnue" -- \
    "Rendez-vous 2 sur 2 : Fête des voisins, 24/05, chaque année" ||
    fail "what a screen reader finds is not right"

step "\"Quitter\" ends kelbo with status 0"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$kelbo_pid" 0 kelbo
echo "PASS"
