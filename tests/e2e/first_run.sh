#!/usr/bin/env bash
# End-to-end test: a first run as a new user meets it, on a private X server with trayer as the
# tray host. With no data file, kelbo opens "Configuration Kelbo" and no main window. On the
# options tab the delay goes from 5 to 3 seconds (a click on the bar's left arrow, then the left
# key); on the birthday tab "Ajouter", a name with an accent, Enter, today's day and month and a
# year typed as a user types them, "Ok"; "Enregistrer config" and "Oui" in the question. The file
# then holds exactly those settings and that birthday, in windows-1252 with CR LF. The start-up
# display follows at once with the birthday in today's list; after "Quitter" a new start shows it
# again and hides, and `kelbo --list` beside it lists the birthday. A missing tool is a failure.
# Set KELBO_E2E_SHOTS to a folder to keep screenshots of the windows along the way.
# Usage: first_run.sh KELBO_BINARY
set -uo pipefail

kelbo=${1:?usage: first_run.sh KELBO_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

shot()
{
    [[ -n "${KELBO_E2E_SHOTS:-}" ]] || return 0
    mkdir -p "$KELBO_E2E_SHOTS" && import -window "$1" "$KELBO_E2E_SHOTS/$2.png"
}

kx_require Xvfb trayer xdotool xwininfo xprop setxkbmap import convert comm || fail "a tool is missing"
[[ -x "$kelbo" ]] || fail "no kelbo binary at $kelbo"

export XDG_CONFIG_HOME="$work/config"
data="$XDG_CONFIG_HOME/kelbo/Kelbconf.ini"

kx_start "$work" || fail "no virtual display with a tray host"
# A French keyboard, as Kelbo's users have: "é" then has a key of its own. Without it xdotool
# lends a spare key the letter only while it types, and a busy Kelbo that reads the key after the
# loan has ended gets no letter at all.
setxkbmap fr || fail "cannot set a French keyboard on the virtual display"

# The configuration window's client area in twips; its controls below are placed in twips from
# its corner (the tab control sits at 120, 120 and the places on a tab count from there).
CONFIG_TWIPS=5175
config_click()
{
    kx_click_twips "$config" "$CONFIG_TWIPS" "$@"
}
TAB_X=120 TAB_Y=120
DELAY_BAR=($((TAB_X + 120 + 240)) $((TAB_Y + 1440 + 720)) 375 375)
ADD_BUTTON=($((TAB_X + 3600)) $((TAB_Y + 720)) 1215 375)
SAVE_BUTTON=(3600 3240 1455 375)

step "a first start: no data file, the window \"Configuration Kelbo\" opens"
kx_spawn "$work/kelbo1.log" "$kelbo"
first_pid=${KX_PIDS[-1]}
kx_wait 15 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window did not open"
config=$(kx_window "Configuration Kelbo")
[[ ! -e "$data" ]] || fail "a data file exists before any save"
kx_main_window_only >/dev/null && fail "the main window shows on a first run"
kx_focus "$config" || fail "the configuration window cannot take the keyboard"
shot "$config" config-options

step "options: the delay goes from 5 to 3 seconds"
# The bar is as small as in the original: its left arrow is at its left end. The click also gives
# it the keyboard, so the left key moves it one more step.
read -r win_x win_y _ _ < <(kx_geometry "$config")
IFS='x+' read -r _ bar_h bar_x bar_y < <(kx_twips "$config" "$CONFIG_TWIPS" "${DELAY_BAR[@]}")
xdotool mousemove $((win_x + bar_x + 4)) $((win_y + bar_y + bar_h / 2)) click 1
xdotool key Left
shot "$config" config-options-delay

step "birthdays tab: \"Ajouter\", a name, a date, \"Ok\""
# Ctrl+Tab moves to the next tab from any control of the tab control.
xdotool key ctrl+Tab
today_day=$(date +%d) today_month=$(date +%m) today_iso=$(date +%F)
config_click "${ADD_BUTTON[@]}"
# "Ajouter" puts the keyboard in the name box; Enter moves on to the day box, and two digits
# typed in the day box move on to the month, two more to the year.
xdotool type --delay 30 'Zoé Dupont'
xdotool key Return
xdotool type --delay 30 "$today_day$today_month"1990
shot "$config" config-birthday-typed
config_click "${ADD_BUTTON[@]}"
shot "$config" config-birthday-added

step "\"Enregistrer config\" asks; \"Oui\" saves"
config_click "${SAVE_BUTTON[@]}"
kx_wait 10 kx_dialog Kelbo >/dev/null || fail "no question after \"Enregistrer config\""
question=$(kx_dialog Kelbo)
shot "$question" save-question
[[ ! -e "$data" ]] || fail "the file was written before the answer"
kx_focus "$question" || fail "the question cannot take the keyboard"
xdotool key alt+o
kx_wait 10 test -e "$data" || fail "no data file after \"Oui\""

step "the file holds the options and the birthday, in the program's own format"
printf 'Kelbodates\r\n\r\n[Configuration]\r\n 3 \r\n 1 \r\n 1 \r\n\r\n[Date Anniversaire]\r\n%s\r\n%s\r\n1990\r\nZo\xe9 Dupont\r\n\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n\r\n\r\n\r\n\r\n\r\n' \
    "$today_day" "$today_month" >"$work/expected.ini"
if ! cmp -s "$work/expected.ini" "$data"; then
    echo "--- expected:" >&2
    od -c "$work/expected.ini" >&2
    echo "--- written:" >&2
    od -c "$data" >&2
    fail "the data file is not what was entered"
fi

# The start-up display: the main window shows the birthday in today's list only, then hides.
startup_display()
{
    local main
    kx_wait 15 kx_main_window_only >/dev/null || fail "$1: no start-up display"
    main=$(kx_main_window_only)
    kx_wait 10 kx_main_list_shows "$main" 2 || fail "$1: today's list is empty"
    shot "$main" "main-$2"
    kx_main_list_shows "$main" 1 && fail "$1: the list of coming birthdays is not empty"
    kx_main_list_shows "$main" 3 && fail "$1: the list of appointments is not empty"
    kx_wait 15 kx_hidden "$main" || fail "$1: the window did not hide after the delay"
}

step "the save is followed by the start-up display, with the birthday"
startup_display "after the save" after-save
# The configuration window closes once the pass that followed the save is over.
kx_wait 10 kx_no_window "Configuration Kelbo" || fail "the configuration window stayed open"

step "\"Quitter\" in the tray menu ends the first kelbo with status 0"
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
kx_wait 10 kx_ended "$first_pid" || fail "the first kelbo is still running"
wait "$first_pid"
status=$?
((status == 0)) || fail "the first kelbo ended with status $status"

step "the next start shows the start-up display with the birthday, then the tray icon"
kx_spawn "$work/kelbo2.log" "$kelbo"
startup_display "the next start" next-start
kx_no_window "Configuration Kelbo" || fail "the configuration window opened again"
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer after the next start"

step "kelbo --list lists the birthday"
age=$(($(date -d "$today_iso" +%Y) - 1990))
listing=$("$kelbo" --list --date "$today_iso") || fail "kelbo --list failed"
today_section=$(sed -n "/^Aujourd'hui c'est l'anniversaire de\$/,/^R\.D\.V\.\$/p" <<<"$listing")
expected_section="Aujourd'hui c'est l'anniversaire de
  C'est l'anniversaire de Zoé Dupont pour ses $age ans
R.D.V."
[[ "$today_section" == "$expected_section" ]] ||
    fail "kelbo --list does not list the birthday for today:
$listing"
echo "PASS"
