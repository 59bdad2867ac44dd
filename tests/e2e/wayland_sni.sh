#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: Kelbo on Wayland with a StatusNotifierItem tray. A headless sway with waybar
# (module "tray") on a private session bus; the real kelbo with QT_QPA_PLATFORM=wayland and a data
# file holding a birthday of today and an appointment named "<b>Dentiste</b>". There is no pointer
# in a headless sway: the checks act as the tray host does, over D-Bus.
#   the window "Kelbo" shows for the start-up display, then hides;
#   the item is registered with the watcher; its Menu is a DBusMenu with "Configuration", a
#     separator and "Quitter"; its ToolTip shows the appointment's text as typed; its icon
#     changes frame after frame (the birthday's candle);
#   Activate (the host's left click) shows the window with a fresh pass;
#   the window put away in sway's scratchpad (sway has no minimise) comes back with the focus on
#     Activate, and on a second start;
#   the menu's "Configuration" opens the configuration window, "Quitter" ends kelbo (status 0).
# sway refuses to run as root: as root, the test runs itself as user nobody from a copy in a
# folder of its own. KELBO_E2E_SHOTS, when set, names a folder for screenshots (grim).
# Usage: wayland_sni.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=common.sh
source "$here/common.sh"
run_as_nobody_when_root wayland_sni.sh
needs sway waybar swaymsg jq dbus-daemon gdbus grim

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/kelbo"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

# appointment_file TEXT: Alice's birthday today and an appointment TEXT in three days.
read -r soon_day soon_month soon_year < <(date -d "$today_iso +3 days" '+%d %m %Y')
appointment_file()
{
    data_file "1 1 1" "$today_day|$today_month|1990|Alice" -- "$soon_day|$soon_month|$soon_year|$1"
}
# An appointment whose text looks like markup.
appointment_file '<b>Dentiste</b>' >"$XDG_CONFIG_HOME/kelbo/Kelbconf.ini"

session_bus

sway_session
waybar_tray

# window TITLE: the sway tree holds a visible window titled TITLE.
window()
{
    swaymsg -t get_tree -r |
        jq -e --arg t "$1" '[.. | objects | select(.name? == $t and .visible? == true)] | length > 0' \
            >/dev/null
}
no_window()
{
    ! window "$1"
}

QT_QPA_PLATFORM=wayland "$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")

step "the window \"Kelbo\" shows, then hides after the start-up delay"
kx_wait 15 window Kelbo || fail "the main window did not show"
sleep 0.3
shot wayland-main-window
kx_wait 10 no_window Kelbo || fail "the main window did not hide"

step "the item is registered with the watcher"
kx_wait 15 sni_item >/dev/null || fail "no item registered with the watcher"
service=$(sni_item)
property()
{
    sni_property "$service" "$1"
}

step "Menu is a DBusMenu with \"Configuration\", a separator, \"Quitter\""
menu=$(property Menu) || fail "no Menu property"
menu_path=$(grep -o "objectpath '[^']*'" <<<"$menu" | cut -d"'" -f2)
[[ -n "$menu_path" && "$menu_path" != /NO_DBUSMENU ]] || fail "no menu: $menu"
layout=$(gdbus call --session --dest "$service" --object-path "$menu_path" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []') || fail "no menu layout"
# One line for each item: its id, then its label or "-" for a separator.
items=$(grep -oE "\(([0-9]+), \{[^}]*\}" <<<"$layout" | sed -nE \
    -e "s/^\(([0-9]+), \{.*'type': <'separator'>.*/\1 -/p" \
    -e "s/^\(([0-9]+), \{.*'label': <'([^']*)'>.*/\1 \2/p")
labels=$(awk '$1 != 0 {print $2}' <<<"$items" | paste -sd,)
[[ "$labels" == "Configuration,-,Quitter" ]] || fail "menu items: $labels ($layout)"
id_of()
{
    awk -v l="$1" '$2 == l {print $1; exit}' <<<"$items"
}

step "the item is titled \"Kelbo\""
[[ "$(property Title)" == "(<'Kelbo'>,)" ]] || fail "the item's title: $(property Title)"

step "ToolTip shows the appointment as typed"
tip=$(property ToolTip) || fail "no ToolTip"
grep -qF 'Plus que 3 jours pour : &lt;b&gt;Dentiste&lt;/b&gt;' <<<"$tip" ||
    fail "the tooltip does not escape the user's text: $tip"

step "the icon burns down on a birthday"
first=$(property IconPixmap | md5sum)
changed()
{
    [[ "$(property IconPixmap | md5sum)" != "$first" ]]
}
kx_wait 3 changed || fail "the icon did not change"

step "Activate shows the window with a fresh pass"
appointment_file 'Réunion' >"$XDG_CONFIG_HOME/kelbo/Kelbconf.ini"
gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "Activate failed"
kx_wait 10 window Kelbo || fail "Activate did not show the window"
fresh()
{
    property ToolTip | grep -qF 'Plus que 3 jours pour : Réunion'
}
kx_wait 5 fresh || fail "no fresh pass: $(property ToolTip)"

# focused TITLE: the window titled TITLE has the keyboard.
focused()
{
    swaymsg -t get_tree -r |
        jq -e --arg t "$1" '[.. | objects | select(.name? == $t and .focused? == true)] | length > 0' \
            >/dev/null
}
# Sway has no minimise: a user puts a window away in the scratchpad, and Kelbo is not told.
put_away()
{
    swaymsg '[title="^Kelbo$"] move scratchpad' >/dev/null || fail "sway did not move the window"
    kx_wait 5 no_window Kelbo || fail "sway did not put the window away"
}

step "put away in the scratchpad, the window comes back with the focus on Activate"
put_away
gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null || fail "Activate failed"
kx_wait 10 focused Kelbo || fail "Activate left the window put away"

step "put away again, a second start brings it back with the focus"
put_away
"$kelbo" >"$work/second.log" 2>&1 || fail "the second start failed"
kx_wait 10 focused Kelbo || fail "the second start left the window put away"
shot wayland-back-from-the-scratchpad

event()
{
    gdbus call --session --dest "$service" --object-path "$menu_path" \
        --method com.canonical.dbusmenu.Event "$1" clicked '<0>' 0 >/dev/null
}

step "the menu's \"Configuration\" opens the configuration window"
event "$(id_of Configuration)" || fail "the menu event failed"
kx_wait 10 window "Configuration Kelbo" || fail "no configuration window"
shot wayland-configuration

step "the menu's \"Quitter\" ends kelbo with status 0"
event "$(id_of Quitter)" || fail "the menu event failed"
kx_wait 10 kx_ended "$kelbo_pid" || fail "kelbo is still running after \"Quitter\""
wait "$kelbo_pid"
status=$?
((status == 0)) || fail "kelbo ended with status $status"
echo "PASS"
