#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: a user is typing in another window when Kelbo starts (at login, say). The
# start-up display comes up without taking the keyboard: the other window keeps the focus, and on
# X11 what is typed next goes on into it (a space does not open the configuration window). A second
# start of kelbo still brings the window forward with the focus, on "&Configuration".
#   x11:     a private X server with a window manager (openbox) and trayer;
#   wayland: a headless sway with waybar's tray (sway refuses to run as root: as root, the test
#            runs itself as user nobody from a copy in a folder of its own). sway gives every new
#            window the keyboard, whatever the window asks: there the window itself holds it and
#            none of its controls does, so that what is typed acts on nothing.
# Inside Kelbo, what holds the keyboard is read as a screen reader reads it (focused_control.py,
# AT-SPI on the private session bus). The other window is a GTK entry (typing_window.py). Both
# scripts run under /usr/bin/python3. A missing tool is a failure.
# Usage: startup_focus.sh KELBO_BINARY x11|wayland
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
mode=${2:?usage: startup_focus.sh KELBO_BINARY x11|wayland}

typist=Saisie
typed_file() { echo "$work/typed"; }

if [[ "$mode" == wayland ]]; then
    run_as_nobody_when_root startup_focus.sh wayland
    needs sway waybar swaymsg jq dbus-daemon dbus-send gdbus
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
    config_home
    session_bus
    accessibility_bus
    sway_session
    waybar_tray
    export QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland
    # focused TITLE: the window titled TITLE has the keyboard.
    focused()
    {
        swaymsg -t get_tree -r |
            jq -e --arg t "$1" '[.. | objects | select(.name? == $t and .focused? == true)] |
                length > 0' >/dev/null
    }
    shown()
    {
        swaymsg -t get_tree -r |
            jq -e --arg t "$1" '[.. | objects | select(.name? == $t and .visible? == true)] |
                length > 0' >/dev/null
    }
    focus_holder()
    {
        swaymsg -t get_tree -r | jq -r '[.. | objects | select(.focused? == true) | .name][0]'
    }
else
    needs Xvfb trayer openbox xdotool xwininfo xprop dbus-daemon dbus-send
    config_home
    kx_start "$work" || fail "no virtual display with a tray host"
    session_bus
    accessibility_bus
    kx_spawn "$work/openbox.log" openbox --sm-disable
    wm_ready()
    {
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
    }
    kx_wait 10 wm_ready || fail "openbox did not start"
    export GDK_BACKEND=x11
    # The window that has the keyboard, and the one the window manager names active.
    focused()
    {
        local id
        id=$(kx_window "$1") || return 1
        [[ "$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}')" == \
            "$(printf '0x%x' "$id")" ]] && [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$id" ]]
    }
    shown()
    {
        kx_window "$1" >/dev/null
    }
    focus_holder()
    {
        xdotool getwindowfocus getwindowname 2>/dev/null
    }
fi
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
    fail "$python cannot load GTK 3 (python3-gi, gir1.2-gtk-3.0)"
"$python" -c 'import pyatspi' 2>/dev/null || fail "$python cannot import pyatspi (python3-pyatspi)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# kelbo_focus ROLE|NAME: what holds the keyboard inside Kelbo; "" for nothing.
kelbo_focus()
{
    [[ "$("$python" "$here/focused_control.py" 2>/dev/null)" == "$1" ]]
}

# Shown at the start for 45 seconds: the whole test runs during the start-up display, so that its
# end (the window going into the tray) never falls between the second start and the look at what
# has the keyboard, however slow the machine.
birthday_file 45 >"$data"

step "a user types in another window"
kx_spawn "$work/typist.log" "$python" "$here/typing_window.py" "$typist" "$(typed_file)"
kx_wait 15 focused "$typist" || fail "the window \"$typist\" did not take the keyboard"

step "Kelbo starts: its window shows, none of its controls takes the keyboard"
"$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")
kx_wait 15 shown Kelbo || fail "the start-up display did not show"
# The window manager has had its say once the window is on screen; give it a moment more.
sleep 0.5
shot "startup-focus-$mode"
if [[ "$mode" == x11 ]]; then
    focused "$typist" ||
        fail "the start-up display took the keyboard from \"$typist\" (now: $(focus_holder))"
    kelbo_focus "" || fail "a control of Kelbo has the keyboard: $("$python" "$here/focused_control.py")"
else
    # sway's own rule: the new window has the keyboard. Kelbo keeps it on the window itself.
    kx_wait 5 focused Kelbo || fail "sway gave the keyboard to $(focus_holder)"
    kx_wait 5 kelbo_focus "frame|Kelbo" ||
        fail "the keyboard is on $("$python" "$here/focused_control.py"), not on the window itself"
fi

if [[ "$mode" == x11 ]]; then
    step "what the user types goes on into the other window"
    xdotool type --delay 50 "a b"
    read_typed()
    {
        [[ "$(cat "$(typed_file)" 2>/dev/null)" == "a b" ]]
    }
    kx_wait 5 read_typed || fail "the other window holds \"$(cat "$(typed_file)" 2>/dev/null)\", not \"a b\""
    sleep 0.5
    kx_no_window "Configuration Kelbo" || fail "the typing opened the configuration window"
fi

step "a second start brings the window forward with the keyboard"
"$kelbo" >"$work/second.log" 2>&1 || fail "the second start failed"
kx_wait 10 focused Kelbo || fail "the second start left the keyboard to $(focus_holder)"
kx_wait 5 kelbo_focus "push button|Configuration" ||
    fail "the keyboard is on $("$python" "$here/focused_control.py"), not on \"Configuration\""

step "SIGTERM ends kelbo with status 0"
kill -TERM "$kelbo_pid"
ended_with "$kelbo_pid" 0 kelbo
echo "PASS"
