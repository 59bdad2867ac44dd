#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: a first run as a new user meets it, on a private X server with trayer as the
# tray host. With no data file, kelbo opens "Configuration Kelbo" and no main window. On the
# options tab the delay goes from 5 to 7 seconds (a click on the bar's left arrow, then the right
# key three times); on the birthday tab "Ajouter", a name with an accent, Enter, today's day and
# month and a year typed as a user types them, "Ok"; on the appointment tab "Ajouter", a text of
# several lines pasted from the clipboard (xclip, then Ctrl+V), a date, "Ok". A left click on the
# tray icon and a second start, with the window still open, leave what was typed alone.
# "Enregistrer config" and "Oui" in the question: the file then holds exactly those settings and
# entries, the pasted text on one line, in windows-1252 with CR LF. The configuration window is
# closed when the start-up display begins, with the birthday in today's list; during the display
# "&Configuration" opens it again and "Quitter sans enregistrer" closes it, and Kelbo goes on.
# After "Quitter" a new start shows the display again and hides, and `kelbo --list` beside it
# lists the birthday. Kelbo runs with MALLOC_PERTURB_ set, so that a window used after it is
# deleted makes it crash. A missing tool is a failure.
# Set KELBO_E2E_SHOTS to a folder to keep screenshots of the windows along the way.
# Usage: first_run.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo xprop setxkbmap import convert comm xclip cmp

export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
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
SAVE_BUTTON=(3600 4320 1455 375)
QUIT_BUTTON=(1680 4320 1815 375)
# The main window's "&Configuration", in its own twips.
MAIN_TWIPS=4695
MAIN_CONFIG_BUTTON=(2760 3840 1815 345)

step "a first start: no data file, the window \"Configuration Kelbo\" opens"
kx_spawn "$work/kelbo1.log" env MALLOC_PERTURB_=165 "$kelbo"
first_pid=${KX_PIDS[-1]}
kx_wait 15 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window did not open"
config=$(kx_window "Configuration Kelbo")
[[ ! -e "$data" ]] || fail "a data file exists before any save"
kx_main_window_only >/dev/null && fail "the main window shows on a first run"
kx_focus "$config" || fail "the configuration window cannot take the keyboard"
shot config-options "$config"

step "options: the delay goes from 5 to 7 seconds"
# The bar is a small one: its left arrow is at its left end. The click also gives
# it the keyboard, so the right key moves it on from there.
read -r win_x win_y _ _ < <(kx_geometry "$config")
IFS='x+' read -r _ bar_h bar_x bar_y < <(kx_twips "$config" "$CONFIG_TWIPS" "${DELAY_BAR[@]}")
xdotool mousemove $((win_x + bar_x + 4)) $((win_y + bar_y + bar_h / 2)) click 1
xdotool key Right Right Right
shot config-options-delay "$config"

step "birthdays tab: \"Ajouter\", a name, a date, \"Ok\""
# Ctrl+Tab moves to the next tab from any control of the tab control.
xdotool key ctrl+Tab
config_click "${ADD_BUTTON[@]}"
# "Ajouter" puts the keyboard in the name box; Enter moves on to the day box, and two digits
# typed in the day box move on to the month, two more to the year.
xdotool type --delay 30 'Zoé Dupont'
xdotool key Return
xdotool type --delay 30 "$today_day$today_month"1990
shot config-birthday-typed "$config"
config_click "${ADD_BUTTON[@]}"
shot config-birthday-added "$config"

step "appointments tab: \"Ajouter\", a text of several lines pasted from the clipboard, \"Ok\""
xdotool key ctrl+Tab
# "Ajouter" of the appointments is where the birthdays' is, on its own tab.
config_click "${ADD_BUTTON[@]}"
# Copied from an e-mail: CR LF, an empty line, LF, a vertical tab, a line separator, a tab.
printf 'Copie\r\n\r\nd un mail\nR\xc3\xa9union\v14\xe2\x80\xa8fin\tici' >"$work/clip.txt"
kx_spawn "$work/xclip.log" xclip -quiet -selection clipboard -i "$work/clip.txt"
clipboard_ready()
{
    xclip -o -selection clipboard 2>/dev/null | cmp -s - "$work/clip.txt"
}
kx_wait 10 clipboard_ready || fail "xclip does not hold the clipboard"
xdotool key ctrl+v
xdotool key Return
# A later year: the appointment is in the file but in no list of this year.
later_year=$((today_year + 4))
xdotool type --delay 30 2512$later_year
shot config-appointment-pasted "$config"
config_click "${ADD_BUTTON[@]}"

step "a left click on the tray icon and a second start leave the open window's entries alone"
kx_wait 15 kx_tray_icon >/dev/null || fail "no icon in trayer on a first run"
kx_click "$(kx_tray_icon)" 1
kx_wait 10 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window is gone"
timeout 30 "$kelbo" >"$work/kelbo-second.log" 2>&1 || fail "a second start failed"
kx_wait 10 kx_window "Configuration Kelbo" >/dev/null || fail "the configuration window is gone"
[[ "$(kx_window "Configuration Kelbo")" == "$config" ]] || fail "another configuration window"
kx_main_window_only >/dev/null && fail "the main window shows on a first run"
kx_ended "$first_pid" && fail "the first kelbo ended"

step "\"Enregistrer config\" asks; \"Oui\" saves"
config_click "${SAVE_BUTTON[@]}"
kx_wait 10 kx_dialog Kelbo >/dev/null || fail "no question after \"Enregistrer config\""
question=$(kx_dialog Kelbo)
shot save-question "$question"
[[ ! -e "$data" ]] || fail "the file was written before the answer"
kx_focus "$question" || fail "the question cannot take the keyboard"
xdotool key alt+o
kx_wait 10 test -e "$data" || fail "no data file after \"Oui\""

step "the file holds the options and both entries, in the program's own format"
printf 'Kelbodates\r\n\r\n[Configuration]\r\n 7 \r\n 1 \r\n 1 \r\n\r\n[Date Anniversaire]\r\n%s\r\n%s\r\n1990\r\nZo\xe9 Dupont\r\n\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n25\r\n12\r\n%s\r\nCopie  d un mail R\xe9union 14 fin ici\r\n\r\n\r\n\r\n\r\n\r\n' \
    "$today_day" "$today_month" "$later_year" >"$work/expected.ini"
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
    shot "main-$2" "$main"
    kx_main_list_shows "$main" 1 && fail "$1: the list of coming birthdays is not empty"
    kx_main_list_shows "$main" 3 && fail "$1: the list of appointments is not empty"
    kx_wait 15 kx_hidden "$main" || fail "$1: the window did not hide after the delay"
}

step "the save closes the window, then the start-up display shows the birthday"
kx_wait 15 kx_main_window_only >/dev/null || fail "after the save: no start-up display"
main=$(kx_main_window_only)
kx_no_window "Configuration Kelbo" || fail "the configuration window is open during the display"

step "during the display, \"&Configuration\" opens the window and \"Quitter sans enregistrer\" closes it"
kx_click_twips "$main" "$MAIN_TWIPS" "${MAIN_CONFIG_BUTTON[@]}"
kx_wait 5 kx_window "Configuration Kelbo" >/dev/null || fail "no configuration window during the display"
config=$(kx_window "Configuration Kelbo")
kx_viewable "$main" || fail "the display ended before the window opened again (a slow machine?)"
config_click "${QUIT_BUTTON[@]}"
kx_wait 5 kx_no_window "Configuration Kelbo" || fail "\"Quitter sans enregistrer\" did not close the window"
kx_ended "$first_pid" && fail "kelbo ended during the start-up display"
startup_display "after the save" after-save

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
age=$((today_year - 1990))
listing=$("$kelbo" --list --date "$today_iso") || fail "kelbo --list failed"
today_section=$(sed -n "/^Aujourd'hui c'est l'anniversaire de\$/,/^R\.D\.V\.\$/p" <<<"$listing")
expected_section="Aujourd'hui c'est l'anniversaire de
  C'est l'anniversaire de Zoé Dupont pour ses $age ans
R.D.V."
[[ "$today_section" == "$expected_section" ]] ||
    fail "kelbo --list does not list the birthday for today:
$listing"
echo "PASS"
