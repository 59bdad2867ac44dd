#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: Kelbo's windows under a window manager that draws a minimise button whatever
# the window asks for (openbox), on a private X server with trayer as the tray host.
# - The main window minimised (xdotool windowminimize: iconic, _NET_WM_STATE_HIDDEN) comes back,
#   no longer iconic and active, on a left click on the tray icon, and again on a second start.
# - The configuration window minimised comes back when "&Configuration" is clicked again.
# - Without a tray, "&Masquer" minimises the main window to the taskbar (a normal window then, not
#   a tool window without an entry); once trayer starts and the icon is in, the window goes into
#   the tray, and a left click on the icon shows it again as a tool window.
# KELBO_E2E_SHOTS, when set, names a folder for screenshots of the restored windows.
# A missing tool is a failure.
# Usage: minimised.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer openbox xdotool xwininfo xprop import

config_home
birthday_file 1 Dentiste >"$data"

wm_ready()
{
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# iconic WINDOW: the window manager keeps the window minimised.
iconic()
{
    local state
    state=$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null) || return 1
    grep -q 'window state: Iconic' <<<"$state" && grep -q '_NET_WM_STATE_HIDDEN' <<<"$state"
}

# restored WINDOW: on screen, neither iconic nor hidden for the window manager.
restored()
{
    local state
    state=$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null) || return 1
    grep -q 'window state: Normal' <<<"$state" && ! grep -q '_NET_WM_STATE_HIDDEN' <<<"$state" &&
        kx_viewable "$1"
}

# active WINDOW: the window manager names it the active window.
active()
{
    [[ "$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}')" == "$(printf '0x%x' "$1")" ]]
}

# A window with a taskbar entry is a normal one; Kelbo's tool window is a utility window, which
# taskbars leave out.
window_type()
{
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //'
}

# Prints Kelbo's main window when the window manager keeps it minimised: iconic windows are not
# "visible" for xdotool.
iconic_main_window()
{
    local id
    for id in $(xdotool search --name '^Kelbo$' 2>/dev/null); do
        [[ "$(xdotool getwindowpid "$id" 2>/dev/null)" == "$pid" ]] && ! kx_is_dialog "$id" &&
            iconic "$id" && echo "$id" && return 0
    done
    return 1
}

tray_gone()
{
    ! xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'
}

# Neither on screen nor minimised: the main window is in the tray.
main_window_gone()
{
    ! kx_main_window_only >/dev/null && ! iconic_main_window >/dev/null
}

# click_icon: a left click on the icon. Two clicks within the double-click time make a double
# click, which Kelbo leaves alone: a click follows the one before after more than that time.
last_click=0
click_icon()
{
    local wait=$((last_click + 600 - $(date +%s%3N)))
    ((wait <= 0)) || sleep "0.$(printf '%03d' "$wait")"
    kx_click "$icon" 1
    last_click=$(date +%s%3N)
}

# minimise WINDOW: as the user does with the window manager's button.
minimise()
{
    xdotool windowminimize "$1"
    kx_wait 5 iconic "$1" || fail "openbox did not minimise the window"
}

kx_start "$work" --no-tray || fail "no virtual display"
kx_spawn "$work/openbox.log" openbox --sm-disable
kx_wait 10 wm_ready || fail "openbox did not start"
kx_start_tray "$work" || fail "trayer did not start"

step "kelbo starts and hides in the tray"
kx_spawn "$work/kelbo.log" "$kelbo"
pid=${KX_PIDS[-1]}
kx_wait 15 kx_main_window_only >/dev/null || fail "the main window did not show"
main=$(kx_main_window_only)
kx_wait 15 kx_hidden "$main" || fail "the main window did not hide"
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer"
icon=$(kx_tray_icon)
[[ "$(window_type "$main")" == _NET_WM_WINDOW_TYPE_UTILITY* ]] ||
    fail "the main window is not a tool window: $(window_type "$main")"

step "a left click on the icon shows the window; openbox minimises it"
click_icon
kx_wait 10 restored "$main" || fail "the left click did not show the window"
minimise "$main"

step "a left click on the icon brings it back, active"
click_icon
kx_wait 10 restored "$main" || fail "the left click left the window minimised"
kx_wait 5 active "$main" || fail "the restored window is not the active one"
shot minimised-back-by-the-icon

step "minimised again, a second start brings it back"
minimise "$main"
kx_spawn "$work/second.log" "$kelbo"
ended_with "${KX_PIDS[-1]}" 0 "the second kelbo"
kx_wait 10 restored "$main" || fail "the second start left the window minimised"
kx_wait 5 active "$main" || fail "the window the second start restored is not the active one"
shot minimised-back-by-a-second-start

step "the configuration window, minimised, comes back on \"&Configuration\""
kx_click_twips "$main" 4695 2760 3840 1815 345 # "&Configuration"
kx_wait 10 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window did not open"
config=$(kx_window "Configuration Kelbo")
minimise "$config"
kx_click_twips "$main" 4695 2760 3840 1815 345
kx_wait 10 restored "$config" || fail "the configuration window stayed minimised"
kx_wait 5 active "$config" || fail "the restored configuration window is not the active one"
shot minimised-configuration-back
xdotool windowclose "$config"
kx_wait 10 kx_no_window "Configuration Kelbo" || fail "the configuration window did not close"

step "\"Quitter\" ends it"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$pid" 0 "kelbo"

step "without a tray, \"&Masquer\" minimises the window to the taskbar"
for tray in "${KX_PIDS[@]}"; do
    [[ "$(ps -o comm= -p "$tray" 2>/dev/null)" == trayer ]] && kill "$tray"
done
kx_wait 10 tray_gone || fail "trayer did not end"
kx_spawn "$work/kelbo-no-tray.log" "$kelbo"
pid=${KX_PIDS[-1]}
kx_wait 15 kx_main_window_only >/dev/null || fail "the main window did not show"
main=$(kx_main_window_only)
# The start-up display is over: the window stays, for want of a tray.
sleep 2
kx_viewable "$main" || fail "the window hid with no tray to hide into"
kx_click_twips "$main" 4695 120 3840 1815 345 # "&Masquer"
kx_wait 10 iconic_main_window >/dev/null || fail "\"Masquer\" did not minimise the window"
main=$(iconic_main_window)
[[ "$(window_type "$main")" == _NET_WM_WINDOW_TYPE_NORMAL ]] ||
    fail "the minimised window has no taskbar entry: $(window_type "$main")"

step "trayer starts: the icon goes in and the window into the tray"
kx_start_tray "$work" || fail "trayer did not start"
kx_wait 10 kx_tray_icon >/dev/null || fail "no icon in trayer"
icon=$(kx_tray_icon)
kx_wait 10 main_window_gone || fail "the minimised window did not go into the tray"

step "a left click on the icon shows it again, as a tool window"
click_icon
kx_wait 10 kx_main_window_only >/dev/null || fail "the left click did not show the window"
main=$(kx_main_window_only)
kx_wait 10 restored "$main" || fail "the window is not restored"
[[ "$(window_type "$main")" == _NET_WM_WINDOW_TYPE_UTILITY* ]] ||
    fail "the window shown from the tray is not a tool window: $(window_type "$main")"
shot shown-from-the-tray-that-came-late
kx_click_twips "$main" 4695 120 3840 1815 345 # "&Masquer"
kx_wait 10 kx_hidden "$main" || fail "\"Masquer\" did not hide the window into the tray"
kx_ended "$pid" && fail "kelbo has ended"
echo "PASS"
