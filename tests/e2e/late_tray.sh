#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: a tray that comes up after Kelbo, as at a login where the panel starts late.
# Kelbo starts on a private X server with no tray; trayer starts AFTER seconds later.
#   within the grace (AFTER below 30): the icon goes into trayer, no error box ever shows, and
#     the window, kept up for want of a tray, hides;
#   after the grace: the box "Erreur V99100-Icn-O" shows with the window kept up, then, once
#     trayer is there, the icon goes in all the same; a left click on it works.
# KELBO_E2E_SHOTS, when set, names a folder for a screenshot of the icon in the tray.
# Usage: late_tray.sh KELBO_BINARY AFTER
set -uo pipefail

after=${2:?usage: late_tray.sh KELBO_BINARY AFTER}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

grace=30
needs Xvfb trayer xdotool xwininfo xprop

# A birthday today, a start-up delay of 1 second.
config_home
birthday_file 1 >"$data"

kx_start "$work" --no-tray || fail "no virtual display"
"$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")
started=$(date +%s)

step "the window \"Kelbo\" shows"
kx_wait 15 kx_main_window_only >/dev/null || fail "the main window did not show"
main=$(kx_main_window_only)

no_error_box()
{
    ! kx_dialog Kelbo >/dev/null
}

step "no tray yet: the window stays up, without an error box, until trayer starts at ${after} s"
while (($(date +%s) < started + after)); do
    kx_ended "$kelbo_pid" && fail "kelbo ended"
    if ! no_error_box; then
        (($(date +%s) >= started + grace)) || fail "an error box showed within the grace"
        ((after > grace)) || fail "an error box showed although trayer comes within the grace"
        break
    fi
    kx_viewable "$main" || fail "the window hid with no tray to hide into"
    sleep 0.5
done

if ((after > grace)); then
    step "after the grace: the box \"Erreur V99100-Icn-O\" shows, the window stays"
    kx_wait $((after + 10)) kx_dialog Kelbo >/dev/null || fail "no error box after the grace"
    box=$(kx_dialog Kelbo)
    # The box's text is drawn, not a window property; its title and its place are what shows.
    (($(date +%s) >= started + grace)) || fail "the error box showed before the grace was over"
    kx_viewable "$main" || fail "the window hid after the error"
    while (($(date +%s) < started + after)); do sleep 0.2; done
fi

step "trayer starts"
kx_start_tray "$work" || fail "trayer did not start"

step "the icon goes into the tray within a few seconds"
kx_wait 5 kx_tray_icon >/dev/null || fail "no icon in trayer after it started"
icon=$(kx_tray_icon)
kx_tray_icon_count 1 || fail "more than one icon of Kelbo in the tray"
shot "late-tray-${after}s" root -crop "300x60+724+708" +repage

if ((after > grace)); then
    step "the error box and the window are still there: the user closes the box and hides the window"
    kx_viewable "$main" || fail "the window hid by itself"
    xdotool key --window "$box" Return 2>/dev/null
    kx_wait 5 no_error_box || {
        kx_focus "$box"
        xdotool key Return
        kx_wait 5 no_error_box || fail "the error box did not close"
    }
    # "&Masquer" is the button at the bottom left.
    kx_click_twips "$main" 4695 120 3840 1815 345
    kx_wait 5 kx_hidden "$main" || fail "\"Masquer\" did not hide the window"
else
    step "the window kept up for want of a tray hides; no error box ever shows"
    kx_wait 5 kx_hidden "$main" || fail "the window did not hide once the icon was in"
    while (($(date +%s) < started + grace + 2)); do sleep 0.5; done
    no_error_box || fail "an error box showed although the icon is in"
fi

step "a left click on the icon shows the window"
kx_click "$icon" 1
kx_wait 10 kx_viewable "$main" || fail "the left click did not show the window"
kx_ended "$kelbo_pid" && fail "kelbo has ended"
echo "PASS"
