#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the day changes while the real kelbo runs. Kelbo starts on a private X server
# with trayer as the tray host, under libfaketime, 15 seconds before midnight on 14 March 2026,
# with a birthday on 15 March. Before midnight the tray icon stays still and no message shows;
# just after midnight Kelbo makes a pass by itself: the candle starts to burn down (the icon's
# pixels change from one grab to the next) and the tray icon shows its message. A missing tool is
# a failure.
# Usage: day_change.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

# libfaketime is preloaded as the faketime command does it, but without that command's own
# process in between, so that kelbo's process id is ours to end. The fake clock starts at the
# given time and runs on at the real pace. The monotonic clock, which Qt's timers count on, is
# left alone: the wait until midnight is then measured in real seconds.
# $LIB is the dynamic loader's own token for the system's library folder.
# shellcheck disable=SC2016
faketime_lib='/usr/$LIB/faketime/libfaketime.so.1'
start_time='2026-03-14 23:59:45'
seconds_to_midnight=15

faked()
{
    LD_PRELOAD=$faketime_lib FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME="@$start_time" "$@"
}

needs Xvfb trayer xdotool xwininfo import md5sum
[[ "$(faked date +%F 2>/dev/null)" == "${start_time%% *}" ]] ||
    fail "libfaketime does not work here (Debian package libfaketime)"

# The data file, in the program's own format: a birthday tomorrow, no start-up delay.
config_home
data_file "0 1 1" "15|03|1990|Alice" >"$data"

kx_start "$work" || fail "no virtual display with a tray host"

now_ms()
{
    echo $(($(date +%s%N) / 1000000))
}

started=$(now_ms)
faked "$kelbo" >"$work/kelbo.log" 2>&1 &
kelbo_pid=$!
KX_PIDS+=("$kelbo_pid")
midnight=$((started + seconds_to_midnight * 1000))

# A fingerprint of the icon's pixels as the screen shows them.
icon_pixels()
{
    import -window "$icon" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# The ids of Kelbo's visible windows, one a line.
kelbo_windows()
{
    xdotool search --onlyvisible --classname '^kelbo$' 2>/dev/null | sort
}

step "the icon is embedded in the tray host"
kx_wait 10 kx_tray_icon >/dev/null || fail "no icon in trayer"
icon=$(kx_tray_icon)
windows_before=$(kelbo_windows)

step "before midnight the icon stays still"
first=$(icon_pixels) || fail "cannot grab the icon"
grabs=1
since=$(now_ms)
# Three seconds are left before midnight, for the fake clock's start and the grabs themselves.
while (($(now_ms) < midnight - 3000)); do
    pixels=$(icon_pixels) || fail "cannot grab the icon"
    [[ "$pixels" == "$first" ]] || fail "the icon changed before midnight"
    ((grabs++))
    sleep 0.2
done
# The candle burns down at a frame every half second: a still icon needs more than that to show.
(($(now_ms) - since >= 1500 && grabs >= 5)) ||
    fail "kelbo took too long to start: the icon was watched only $grabs times before midnight"
[[ "$(kelbo_windows)" == "$windows_before" ]] || fail "a window opened before midnight"

step "after midnight the candle burns down"
changed()
{
    [[ "$(icon_pixels)" != "$first" ]]
}
kx_wait $((seconds_to_midnight + 10)) changed || fail "the icon did not change after midnight"
((($(now_ms)) >= midnight)) || fail "the icon changed before midnight"
first=$(icon_pixels)
kx_wait 3 changed || fail "the icon changed once, then stopped"

step "the tray icon shows its message"
new_window()
{
    comm -13 <(echo "$windows_before") <(kelbo_windows) | head -n1 | grep .
}
kx_wait 5 new_window >/dev/null || fail "no message from the tray icon"

kx_ended "$kelbo_pid" && fail "kelbo has ended"
echo "PASS"
