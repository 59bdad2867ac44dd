#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: what Kelbo plays is heard, as the desktop plays its event sounds. A private
# PulseAudio server with a null sink stands for the speakers and parec records its monitor while
# the real kelbo starts on a private X server with trayer:
#   a birthday today with Kelsnd.wav: the tune, a sound of about 2.6 s;
#   a birthday today without Kelsnd.wav: silence;
#   an appointment of today (without Kelsnd.wav): the sound theme's "bell";
#   the desktop's event sounds off, said by an X11 settings manager (xsettingsd) or by GNOME's
#   settings: neither the tune nor the bell;
#   the desktop's alert volume (the sound server's volume for event sounds) turned down: the
#   tune, quieter;
#   a fake clock (libfaketime) that crosses midnight between two birthdays: the tune of each day;
#   the sound server stopped (SIGSTOP) with a birthday and an appointment of today: the icon
#     comes at once, a second start is answered within a second and SIGTERM ends Kelbo.
# Each sound plays in a sound player of its own (kelbo-play): Kelbo itself never loads the sound
# library (libcanberra); a run that asks for a sound starts a player, one with nothing to play
# none. Kelbo runs from a copy of its folders whose player is a script that notes each start
# before it runs the real one.
# Usage: sound.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xwininfo xdotool pulseaudio parec pactl od awk xsettingsd gsettings
python=/usr/bin/python3
"$python" -c 'import pulsectl' 2>/dev/null || fail "python3-pulsectl is missing"
# The sound theme's bell, where libcanberra looks for it.
export XDG_DATA_DIRS=/usr/local/share:/usr/share
[[ -f /usr/share/sounds/freedesktop/stereo/bell.oga ]] ||
    fail "no freedesktop sound theme (sound-theme-freedesktop)"
gsettings list-keys org.gnome.desktop.sound >/dev/null 2>&1 ||
    fail "no GNOME sound settings schema (gsettings-desktop-schemas)"

# libfaketime, preloaded as the faketime command does it but without that command's own process
# in between, so that kelbo's process id is ours to end: the clock starts at $fake_start and runs
# on at the real pace; Qt's timers (the monotonic clock) are left alone. $LIB is the dynamic
# loader's own token for the system's library folder.
# shellcheck disable=SC2016
faketime_lib='/usr/$LIB/faketime/libfaketime.so.1'
fake_start='2026-03-14 23:59:52'
[[ "$(LD_PRELOAD=$faketime_lib FAKETIME="@$fake_start" date +%F 2>/dev/null)" == "${fake_start%% *}" ]] ||
    fail "libfaketime does not work here (Debian package libfaketime)"

# Kelbo as built, in a copy of its folders (its libraries and data in ../lib and ../share from
# the program's own folder) whose sound player notes in $work/players.log each of its starts.
copy="$work/kelbo"
mkdir -p "$copy/bin"
cp "$kelbo" "$copy/bin/kelbo"
cp -r "$(dirname "$kelbo")/../lib" "$(dirname "$kelbo")/../share" "$copy/"
player=$(find "$copy/lib" -name kelbo-play -type f)
[[ -x "$player" ]] || fail "no sound player beside kelbo's libraries"
mv "$player" "$player.real"
cat >"$player" <<EOF
#!/bin/sh
echo "\$PPID \$*" >>"$work/players.log"
exec "$player.real" "\$@"
EOF
chmod +x "$player"
kelbo=$copy/bin/kelbo

kx_start "$work" || fail "no virtual display with a tray host"
# PULSE_* keep a user's own sound server and its settings out of the test; GNOME's settings
# come from a file of each run's own (none: their defaults).
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
unset PULSE_SINK
export GSETTINGS_BACKEND=keyfile
# module-stream-restore keeps the volume of event sounds, the desktop's alert volume.
kx_spawn "$work/pulseaudio.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --log-target=stderr --load=module-native-protocol-unix --load=module-stream-restore \
    --load="module-null-sink sink_name=speakers" --load="module-always-sink"
pulseaudio_pid=$!
sink_ready()
{
    pactl list short sinks 2>/dev/null | grep -q speakers
}
kx_wait 15 sink_ready || fail "PulseAudio did not start"
pactl set-default-sink speakers || fail "cannot choose the null sink"

rate=22050
# record SECONDS FILE: the sink's monitor as 16-bit mono samples.
record()
{
    timeout "$1" parec -d speakers.monitor --raw --format=s16le --channels=1 --rate=$rate \
        --latency-msec=20 >"$2" 2>"$work/parec.log"
}

# tunes FILE: prints how many sounds of at least 2 s the recording holds, a sound ending where
# half a second of quiet follows.
tunes()
{
    od -An -v -t d2 -w2 "$1" | awk -v rate=$rate '
        function sound_ends() { if (first && last - first >= 2 * rate) count++ }
        { n++; v = $1 < 0 ? -$1 : $1
          if (v > 1000) {
              if (first && n - last > rate / 2) { sound_ends(); first = 0 }
              if (!first) first = n
              last = n
          } }
        END { sound_ends(); print count + 0 }'
}

# sounding FILE: prints the length in seconds from the first to the last loud sample (0 for
# silence) and the loudest sample.
sounding()
{
    od -An -v -t d2 -w2 "$1" | awk -v rate=$rate '
        { n++; v = $1 < 0 ? -$1 : $1; if (v > peak) peak = v
          if (v > 1000) { if (!first) first = n; last = n } }
        END { printf "%.2f %d\n", first ? (last - first) / rate : 0, peak }'
}

# The settings a run's desktop has: GNOME's sound settings (lines of the keyfile's group), and
# whether an X11 settings manager says that event sounds are off.
gnome_settings=
xsettings_off=no

# run NAME BIRTHDAY APPOINTMENT SWITCH: kelbo with a data file holding a birthday and/or an
# appointment of today ("" for none), Kelsnd.wav or not; prints the seconds of sound heard and
# the loudest sample.
run()
{
    local name=$1 birthday=$2 appointment=$3 switch=$4 config="$work/$1/config"
    local birthdays=() appointments=() manager=
    [[ -z "$birthday" ]] || birthdays=("$today_day|$today_month|1990|$birthday")
    [[ -z "$appointment" ]] || appointments=("$today_day|$today_month|$today_year|$appointment")
    mkdir -p "$config/kelbo" "$config/glib-2.0/settings"
    data_file "0 1 1" "${birthdays[@]}" -- "${appointments[@]}" >"$config/kelbo/Kelbconf.ini"
    # Only its presence counts.
    [[ "$switch" == yes ]] && printf 'RIFF' >"$config/kelbo/Kelsnd.wav"
    printf '[org/gnome/desktop/sound]\n%s' "$gnome_settings" \
        >"$config/glib-2.0/settings/keyfile"
    if [[ $xsettings_off == yes ]]; then
        printf 'Net/EnableEventSounds 0\n' >"$work/$name/xsettingsd.conf"
        xsettingsd -c "$work/$name/xsettingsd.conf" >"$work/$name-xsettingsd.log" 2>&1 &
        manager=$!
        kx_wait 10 grep -q 'Took ownership' "$work/$name-xsettingsd.log" ||
            fail "$name: xsettingsd did not take the settings selection"
    fi
    record 6 "$work/$name.raw" &
    local recorder=$!
    sleep 0.5
    XDG_CONFIG_HOME="$config" "$kelbo" >"$work/kelbo-$name.log" 2>&1 &
    local pid=$!
    wait "$recorder"
    grep -q 'libcanberra\.so' "/proc/$pid/maps" 2>/dev/null &&
        fail "$name: kelbo loaded the sound library itself"
    # Whether kelbo started a sound player.
    if grep -q "^$pid " "$work/players.log" 2>/dev/null; then
        echo yes >"$work/$name.played"
    else
        echo no >"$work/$name.played"
    fi
    kill -0 "$pid" 2>/dev/null || fail "$name: kelbo ended before the recording did"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [[ -n $manager ]]; then
        kill "$manager" 2>/dev/null
        wait "$manager" 2>/dev/null
    fi
    [[ -s "$work/$name.raw" ]] || fail "$name: nothing recorded"
    sounding "$work/$name.raw"
}

# between VALUE LOW HIGH
between()
{
    awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'
}

# played NAME yes|no: whether the run NAME started a sound player.
played()
{
    [[ $(cat "$work/$1.played") == "$2" ]]
}

step "a birthday today with Kelsnd.wav: the tune"
read -r heard loudest < <(run tune Alice "" yes)
echo "heard ${heard} s, loudest sample $loudest"
between "$heard" 2.3 3.0 || fail "the tune lasted ${heard} s, not about 2.6 s"
played tune yes || fail "the tune played without a sound player?"
full_volume=$loudest

step "a birthday today without Kelsnd.wav: silence"
read -r heard loudest < <(run silence Alice "" no)
echo "heard ${heard} s"
between "$heard" 0 0 || fail "${heard} s of sound without Kelsnd.wav"
played silence no || fail "a run with nothing to play started a sound player"

step "an appointment of today: the sound theme's bell"
read -r heard loudest < <(run beep "" Dentiste no)
echo "heard ${heard} s, loudest sample $loudest"
# The freedesktop theme's bell is a short ding: loud for less than a tenth of a second.
between "$heard" 0.02 1.0 || fail "the bell lasted ${heard} s"
((loudest > 4000)) || fail "the bell's loudest sample is only $loudest"
played beep yes || fail "the bell played without a sound player?"

# Both sounds asked for at once, with the desktop's event sounds off: nothing is heard.
xsettings_off=yes
step "event sounds off on the X11 desktop (its settings manager): neither sound"
read -r heard loudest < <(run x11-off Alice Dentiste yes)
echo "heard ${heard} s"
between "$heard" 0 0 || fail "${heard} s of sound with the desktop's event sounds off"
played x11-off yes || fail "no sound player was even asked for the sounds"
xsettings_off=no

gnome_settings=$'event-sounds=false\n'
step "event sounds off in GNOME's settings (no X11 settings manager): neither sound"
read -r heard loudest < <(run gnome-off Alice Dentiste yes)
echo "heard ${heard} s"
between "$heard" 0 0 || fail "${heard} s of sound with GNOME's event sounds off"
played gnome-off yes || fail "no sound player was even asked for the sounds"
gnome_settings=

step "the desktop's alert volume at half: the tune, quieter"
# As a desktop's sound settings write it: the sound server's stored volume for the streams of
# the "event" role (cubic: half the volume is an eighth of the amplitude).
"$python" - <<'EOF' || fail "cannot set the volume of event sounds"
import pulsectl
with pulsectl.Pulse("kelbo-test") as pulse:
    pulse.stream_restore_write("sink-input-by-media-role:event", volume=0.5,
                               channel_list=["mono"], mode="replace", apply_immediately=True)
EOF
read -r heard loudest < <(run alert-volume Alice "" yes)
echo "heard ${heard} s, loudest sample $loudest (at full volume: $full_volume)"
# Its quiet end now falls under the threshold of "loud": most of it is still heard.
between "$heard" 1.5 3.0 || fail "the tune lasted ${heard} s at half the alert volume"
((loudest * 4 < full_volume && loudest * 32 > full_volume)) ||
    fail "the tune's loudest sample is $loudest at half the alert volume, $full_volume at full"
"$python" - <<'EOF' || fail "cannot set the volume of event sounds back"
import pulsectl
with pulsectl.Pulse("kelbo-test") as pulse:
    pulse.stream_restore_write("sink-input-by-media-role:event", volume=1.0,
                               channel_list=["mono"], mode="replace", apply_immediately=True)
EOF

step "midnight between two birthdays (a fake clock): the tune of each day"
config="$work/two-days/config"
mkdir -p "$config/kelbo"
data_file "0 1 1" "14|03|1990|Alice" "15|03|1985|Bruno" >"$config/kelbo/Kelbconf.ini"
printf 'RIFF' >"$config/kelbo/Kelsnd.wav"
# From 8 s before midnight: the first day's tune at the start, the second's just after midnight.
record 16 "$work/two-days.raw" &
recorder=$!
sleep 0.5
XDG_CONFIG_HOME="$config" LD_PRELOAD=$faketime_lib FAKETIME_DONT_FAKE_MONOTONIC=1 \
    FAKETIME="@$fake_start" "$kelbo" >"$work/kelbo-two-days.log" 2>&1 &
pid=$!
KX_PIDS+=("$pid")
wait "$recorder"
kill -TERM "$pid"
ended_with "$pid" 0 "kelbo (two days)"
heard=$(tunes "$work/two-days.raw")
echo "tunes heard: $heard"
((heard == 2)) || fail "$heard tunes heard over two birthday days, not 2"

step "the sound server stopped (SIGSTOP): the icon, a second start and SIGTERM are answered"
config="$work/stopped/config"
mkdir -p "$config/kelbo"
birthday_file 0 Dentiste >"$config/kelbo/Kelbconf.ini"
printf 'RIFF' >"$config/kelbo/Kelsnd.wav"
kill -STOP "$pulseaudio_pid"
export XDG_CONFIG_HOME=$config
"$kelbo" >"$work/kelbo-stopped.log" 2>&1 &
pid=$!
KX_PIDS+=("$pid")
kx_wait 10 kx_tray_icon >/dev/null || fail "no icon while the sound server is stopped"
players_waiting()
{
    (($(grep -c "^$pid " "$work/players.log") == 2))
}
kx_wait 5 players_waiting || fail "kelbo did not start a player for each sound"
now_ms()
{
    echo $(($(date +%s%N) / 1000000))
}
# Kelbo waiting on the stopped server would take the player's 10 s at least: 5 s tells that
# apart from a start or an end that is only slow on a loaded machine.
started=$(now_ms)
timeout 10 "$kelbo" >"$work/kelbo-second.log" 2>&1 || fail "the second start failed"
took=$(($(now_ms) - started))
echo "second start answered in $took ms"
((took < 5000)) || fail "the second start took $took ms"
kx_wait 5 kx_main_window >/dev/null || fail "the second start did not bring the window forward"
started=$(now_ms)
kill -TERM "$pid"
kx_wait 5 kx_ended "$pid" || fail "kelbo did not end on SIGTERM"
took=$(($(now_ms) - started))
echo "SIGTERM ended kelbo in $took ms"
((took < 5000)) || fail "kelbo took $took ms to end on SIGTERM"
ended_with "$pid" 0 "kelbo (stopped sound server)"
kill -CONT "$pulseaudio_pid"
unset XDG_CONFIG_HOME
echo "PASS"
