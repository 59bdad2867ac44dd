#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: "kelbo --import" beside a running Kelbo, on a private X server with trayer as
# the tray host.
# - An import of a birthday of today makes the running Kelbo read the file at once: its candle
#   starts burning without any click.
# - While its configuration window is open, an import is refused with status 1 and a message
#   saying to close it, and the data file stays as it was.
# A missing tool is a failure.
# Usage: import.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo import md5sum comm

config_home
today=$today_month$today_day
# No birthday today yet; a start-up display of 1 second.
data_file "1 1 1" >"$data"
# contacts NAME FILE: a vCard 4 file with one contact whose birthday is today, without a year.
contacts()
{
    printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:%s\r\nBDAY:--%s\r\nEND:VCARD\r\n' "$1" "$today" >"$2"
}

icon_pixels()
{
    import -window "$icon" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

kx_start "$work" || fail "no virtual display with a tray host"

step "kelbo starts and hides in the tray"
kx_spawn "$work/kelbo.log" "$kelbo"
pid=${KX_PIDS[-1]}
# The icon comes once the start-up display is over.
kx_wait 15 kx_tray_icon_count 1 || fail "no icon in the tray"
icon=$(kx_tray_icon)

step "with no birthday today the candle stays still"
first=$(icon_pixels) || fail "cannot grab the icon"
sleep 1.5
[[ "$(icon_pixels)" == "$first" ]] || fail "the icon moves without a birthday"

step "an import of a birthday of today: the running kelbo reads the file at once"
contacts "Zoé Martin" "$work/today.vcf"
out=$("$kelbo" --import "$work/today.vcf" 2>"$work/import.log") || fail "the import failed"
[[ "$out" == "1 anniversaire ajouté" ]] || fail "unexpected summary: $out"
changed()
{
    [[ "$(icon_pixels)" != "$first" ]]
}
kx_wait 5 changed || fail "the running kelbo did not read the imported birthday"
kx_ended "$pid" && fail "kelbo has ended"

step "with the configuration window open, an import is refused and the file stays"
before=$(xdotool search --onlyvisible --classname '^kelbo$' | sort)
kx_click "$icon" 3
kx_wait 10 kx_new_window "$before" >/dev/null || fail "no tray menu"
menu=$(kx_new_window "$before")
kx_click "$menu" 1 25
kx_wait 10 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window did not open"
saved=$(md5sum <"$data")
contacts "Paul Martin" "$work/later.vcf"
"$kelbo" --import "$work/later.vcf" >"$work/refused.out" 2>"$work/refused.log"
status=$?
((status == 1)) || fail "the import ended with status $status while the window was open"
grep -qF "fermez-la d'abord" "$work/refused.log" || fail "no message saying to close the window"
[[ "$(md5sum <"$data")" == "$saved" ]] || fail "the file changed"
[[ ! -s "$work/refused.out" ]] || fail "a summary was printed for a refused import"
echo "PASS"
