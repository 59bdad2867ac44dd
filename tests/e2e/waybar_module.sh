#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: "kelbo --waybar" as waybar's custom module shows it. A headless sway with waybar
# on a private session bus that holds the accessibility bus (at-spi2-core); waybar's only module
# is "custom/kelbo" (exec "kelbo --waybar", return-type json, interval 1) with a background
# colour for each class. waybar_module.py (under /usr/bin/python3, where Debian's pyatspi lives)
# reads the module's label as waybar shows it: its text and its tooltip, with their markup read.
#   a birthday of today named "<b>Léa & Co</b>" and an appointment in three days: the module
#     shows "Aujourd'hui : <b>Léa & Co</b>" as typed, the tooltip both lines, on the colour of
#     the class "today";
#   the data file rewritten with the appointment only: within seconds the module shows
#     "Le DD/MM : Dentiste" on the colour of "upcoming" (its new tooltip is not read: GTK tells
#     AT-SPI a label's tooltip as it was when first read);
#   nothing in the coming fortnight: waybar hides the module.
# sway refuses to run as root: as root, the test runs itself as user nobody from a copy in a
# folder of its own. KELBO_E2E_SHOTS, when set, names a folder for a screenshot of the bar
# (waybar.png, grim).
# Usage: waybar_module.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
run_as_nobody_when_root waybar_module.sh
needs sway waybar dbus-daemon dbus-send grim convert
launcher=
for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/at-spi2; do
    [[ -x "$dir/at-spi-bus-launcher" ]] && launcher=$dir && break
done
[[ -n "$launcher" ]] || fail "at-spi-bus-launcher is missing (at-spi2-core)"
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || fail "$python cannot import pyatspi (python3-pyatspi)"

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
config_home
mkdir -p "$XDG_CONFIG_HOME/waybar"

read -r soon_day soon_month soon_year < <(date -d "$today_iso +3 days" '+%d %m %Y')
read -r far_day far_month < <(date -d "$today_iso +20 days" '+%d %m')
name='<b>Léa & Co</b>'
# In windows-1252, as Kelbo writes a name that fits it.
name_1252=$'<b>L\xe9a & Co</b>'
data_file "5 1 1" "$today_day|$today_month|1990|$name_1252" -- \
    "$soon_day|$soon_month|$soon_year|Dentiste" >"$data"

session_bus
kx_spawn "$work/at-spi-bus.log" "$launcher/at-spi-bus-launcher" --launch-immediately --a11y=1
a11y_bus()
{
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | grep -q string
}
kx_wait 10 a11y_bus || fail "the accessibility bus did not start"

sway_session

# The module as the README shows it, run every second here so that a change shows at once.
# "kelbo --waybar" runs through a script that notes each run once kelbo has answered: GTK tells
# AT-SPI the tooltip a label had when a screen reader first looked at it, so the first look waits
# for waybar's first update (on a busy machine it would otherwise come first and see none).
cat >"$work/module" <<SCRIPT
#!/bin/sh
"$kelbo" --waybar
status=\$?
echo >>"$work/module-runs"
exit \$status
SCRIPT
chmod +x "$work/module"
cat >"$XDG_CONFIG_HOME/waybar/config" <<CONF
{ "layer": "top", "position": "top", "height": 30, "modules-left": ["custom/kelbo"],
  "custom/kelbo": { "exec": "$work/module", "return-type": "json", "interval": 1 } }
CONF
today_colour='#00c000'
upcoming_colour='#0060ff'
cat >"$XDG_CONFIG_HOME/waybar/style.css" <<CSS
* { font-family: "DejaVu Sans"; font-size: 14px; }
window#waybar { background-color: #202020; color: #ffffff; }
#custom-kelbo { padding: 0 10px; }
#custom-kelbo.today { background-color: $today_colour; }
#custom-kelbo.upcoming { background-color: $upcoming_colour; }
CSS
kx_spawn "$work/waybar.log" waybar

# module COLOUR TEXT [TOOLTIP]: the module shows TEXT (with TOOLTIP), and its background (a pixel
# of its padding, on a screenshot) is COLOUR.
module()
{
    local place x y width height colour
    place=$("$python" "$here/waybar_module.py" "${@:2}" 2>>"$work/module.log") ||
        fail "the module does not show \"$2\" ($(tail -n1 "$work/module.log"))"
    read -r x y width height <<<"$place"
    ((width > 20 && height > 10)) || fail "the module's label is $width x $height"
    grim "$work/bar.png" || fail "grim took no screenshot"
    colour=$(convert "$work/bar.png" -crop "1x1+$((x + 3))+$((y + height / 2))" -format '#%[hex:p{0,0}]' info:)
    [[ ${colour,,} == "${1,,}"* ]] || fail "the module's background is $colour, not $1 (its class)"
}

step "a birthday of today: the name as typed, the tooltip's two lines, the class \"today\""
kx_wait 20 test -s "$work/module-runs" || fail "waybar did not run the module"
sleep 1
module "$today_colour" "Aujourd'hui : $name" \
    "C'est l'anniversaire de $name pour ses $((today_year - 1990)) ans"$'\n'"Plus que 3 jours pour : Dentiste"
if [[ -n "${KELBO_E2E_SHOTS:-}" ]]; then
    grim -g "0,0 1024x30" "$KELBO_E2E_SHOTS/waybar.png" || true
fi

step "the data file changed: the next date, the class \"upcoming\""
data_file "5 1 1" -- "$soon_day|$soon_month|$soon_year|Dentiste" >"$data"
module "$upcoming_colour" "Le $soon_day/$soon_month : Dentiste"

step "nothing in the coming fortnight: waybar hides the module"
data_file "5 1 1" "$far_day|$far_month|1990|Loin" >"$data"
"$python" "$here/waybar_module.py" --hidden 2>>"$work/module.log" ||
    fail "the module still shows ($(tail -n1 "$work/module.log"))"
echo "PASS"
