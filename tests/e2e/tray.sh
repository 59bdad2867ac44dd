#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the real kelbo on a private X server, with trayer as the tray host.
# A birthday today and a start-up delay of 1 second: the window "Kelbo" shows, then hides; the
# icon is embedded in trayer; a left click shows the window again; a right click opens the menu
# and "Quitter" ends kelbo with status 0. A missing tool is a failure.
# Usage: tray.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo

# The data file, in the program's own format: a birthday today, a delay of 1 second.
config_home
birthday_file 1 >"$data"

kx_start "$work" || fail "no virtual display with a tray host"

"$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")

step "the window \"Kelbo\" appears"
kx_wait 15 kx_main_window >/dev/null || fail "the main window did not show"
main=$(kx_main_window)

step "it hides after the start-up delay"
kx_wait 15 kx_hidden "$main" || fail "the main window did not hide"

step "the icon is embedded in the tray host"
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer"
icon=$(kx_tray_icon)

step "a left click on the icon shows the window"
kx_click "$icon" 1
kx_wait 10 kx_viewable "$main" || fail "the left click did not show the window"

step "a right click opens the menu"
before=$(xdotool search --onlyvisible --classname '^kelbo$' | sort)
kx_click "$icon" 3
menu_window()
{
    comm -13 <(echo "$before") <(xdotool search --onlyvisible --classname '^kelbo$' | sort) |
        head -n1 | grep .
}
kx_wait 10 menu_window >/dev/null || fail "the right click opened no menu"
menu=$(menu_window)

step "\"Quitter\" ends kelbo with status 0"
kx_click "$menu" 1 80
kx_wait 10 kx_ended "$kelbo_pid" || fail "kelbo is still running after \"Quitter\""
wait "$kelbo_pid"
status=$?
((status == 0)) || fail "kelbo ended with status $status"
echo "PASS"
