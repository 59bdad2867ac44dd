#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: a data folder Kelbo cannot use does not stop it, on a private X server with
# trayer as the tray host.
# - A plain file where ~/.config/kelbo should be: Kelbo starts, says once in a box titled "Kelbo"
#   which folder it cannot use and why, shows its (empty) window, and hides in the tray; a second
#   start reaches it without a second box; the file is left as it was.
# - A read-only ~/.config/kelbo (Kelbo run as an unprivileged user, since root may write
#   anywhere): Kelbo says it cannot write there, shows the lists it read, and writes nothing.
# A missing tool is a failure. Set KELBO_E2E_SHOTS to a folder to keep screenshots of the boxes.
# Usage: data_folder.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo xprop import convert comm setpriv

# told LOG TEXT: the box titled "Kelbo" is up and LOG holds TEXT (Kelbo writes what it says in a
# box to stderr too); prints the box's id.
told()
{
    kx_wait 15 kx_dialog Kelbo >/dev/null || fail "no message box titled \"Kelbo\""
    kx_wait 5 grep -qF -- "$2" "$1" || fail "the box does not say: $2"
    kx_dialog Kelbo
}

# close_box BOX: "OK" by the keyboard, as a user does.
close_box()
{
    kx_focus "$1" || fail "the box cannot take the keyboard"
    xdotool key Return
    kx_wait 10 kx_hidden "$1" || fail "the box did not close"
}

kx_start "$work" || fail "no virtual display with a tray host"

step "a plain file where the data folder should be: kelbo still starts and says why, once"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_CONFIG_HOME"
folder="$XDG_CONFIG_HOME/kelbo"
echo "not a folder" >"$folder"
kx_spawn "$work/plain-file.log" "$kelbo"
first=${KX_PIDS[-1]}
box=$(told "$work/plain-file.log" \
    "Impossible d'utiliser le dossier $folder : un élément du chemin n'est pas un dossier.")
grep -qF "Kelbo démarre quand même : il montre ce qu'il a pu lire, mais l'enregistrement de la configuration est désactivé." \
    "$work/plain-file.log" || fail "the box does not say that Kelbo goes on"
kx_main_window_only >/dev/null || fail "the main window is not shown behind the box"
shot data-folder-plain-file "$box"
close_box "$box"
main=$(kx_main_window_only) || fail "the main window went with the box"
kx_main_list_shows "$main" 1 && fail "the lists show something without a data file"
kx_wait 15 kx_hidden "$main" || fail "the window did not hide after the start-up display"
kx_wait 15 kx_tray_icon_count 1 || fail "not one icon in the tray"
kx_ended "$first" && fail "kelbo ended"

step "a second start reaches it, and nothing is said twice"
kx_spawn "$work/plain-file-second.log" "$kelbo"
ended_with "${KX_PIDS[-1]}" 0 "the second start"
kx_wait 10 kx_main_window_only >/dev/null || fail "the running kelbo's window did not show"
sleep 1
kx_dialog Kelbo >/dev/null && fail "a second box about the data folder"
(($(grep -cF "Impossible d'utiliser le dossier" "$work/plain-file.log") == 1)) ||
    fail "the data folder's problem was told more than once"
[[ "$(cat "$folder")" == "not a folder" ]] || fail "the plain file was changed"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$first" 0 "kelbo"

step "a read-only data folder: kelbo shows the lists it read, says why it cannot save, writes nothing"
# Root writes in a read-only folder: this part runs as nobody, with a home of its own.
home=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-e2e-home.XXXXXX")
trap 'cleanup; rm -rf "$home"' EXIT
user=65534
mkdir -p "$home/.config/kelbo" "$home/runtime"
birthday_file 2 >"$home/.config/kelbo/Kelbconf.ini"
as_user=()
if [[ $(id -u) == 0 ]]; then
    chown -R "$user:$user" "$home"
    as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
fi
chmod 755 "$home"
chmod 700 "$home/runtime"
chmod 555 "$home/.config/kelbo"
before=$(ls -la --time-style=full-iso "$home/.config/kelbo"; sha256sum "$home/.config/kelbo/Kelbconf.ini")
kx_spawn "$work/read-only.log" "${as_user[@]}" env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/runtime" "$kelbo"
ro=${KX_PIDS[-1]}
box=$(told "$work/read-only.log" \
    "Impossible d'écrire dans le dossier $home/.config/kelbo : permission refusée.")
shot data-folder-read-only "$box"
close_box "$box"
main=$(kx_main_window_only) || fail "no main window during the start-up display"
kx_main_list_shows "$main" 2 || fail "today's birthday is not in the window"
kx_wait 15 kx_hidden "$main" || fail "the window did not hide after the start-up display"
kx_wait 15 kx_tray_icon_count 1 || fail "not one icon in the tray"
ls "$home/runtime"/kelbo-*.lock >/dev/null 2>&1 || fail "no lock in the user's runtime folder"
kx_tray_quit || fail "could not choose \"Quitter\" in the tray menu"
ended_with "$ro" 0 "kelbo run as another user"
after=$(ls -la --time-style=full-iso "$home/.config/kelbo"; sha256sum "$home/.config/kelbo/Kelbconf.ini")
[[ "$before" == "$after" ]] || fail "the read-only folder changed:
$before
---
$after"
echo "PASS"
