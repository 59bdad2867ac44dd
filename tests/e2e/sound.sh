#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: what Kelbo plays is heard. A private PulseAudio server with a null sink stands
# for the speakers and parec records its monitor while the real kelbo starts on a private X
# server with trayer:
#   a birthday today with Kelsnd.wav: the tune, a sound of about 2.6 s;
#   a birthday today without Kelsnd.wav: silence;
#   an appointment of today (without Kelsnd.wav): the short beep.
# The multimedia libraries are loaded only in a run that plays something.
# Usage: sound.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xwininfo pulseaudio parec pactl od awk

kx_start "$work" || fail "no virtual display with a tray host"
export HOME="$work/home"
mkdir -p "$HOME"
# PULSE_* keep a user's own sound server and its settings out of the test.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
unset PULSE_SINK
kx_spawn "$work/pulseaudio.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --log-target=stderr --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speakers" --load="module-always-sink"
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

# sounding FILE: prints the length in seconds from the first to the last loud sample, 0 for
# silence.
sounding()
{
    od -An -v -t d2 -w2 "$1" | awk -v rate=$rate '
        { n++; v = $1 < 0 ? -$1 : $1; if (v > 1000) { if (!first) first = n; last = n } }
        END { printf "%.2f\n", first ? (last - first) / rate : 0 }'
}

# run NAME BIRTHDAY APPOINTMENT SWITCH: kelbo with a data file holding a birthday and/or an
# appointment of today ("" for none), Kelsnd.wav or not; prints the seconds of sound heard.
run()
{
    local name=$1 birthday=$2 appointment=$3 switch=$4 config="$work/$1/config"
    local birthdays=() appointments=()
    [[ -z "$birthday" ]] || birthdays=("$today_day|$today_month|1990|$birthday")
    [[ -z "$appointment" ]] || appointments=("$today_day|$today_month|$today_year|$appointment")
    mkdir -p "$config/kelbo"
    data_file "0 1 1" "${birthdays[@]}" -- "${appointments[@]}" >"$config/kelbo/Kelbconf.ini"
    # Only its presence counts.
    [[ "$switch" == yes ]] && printf 'RIFF' >"$config/kelbo/Kelsnd.wav"
    record 6 "$work/$name.raw" &
    local recorder=$!
    sleep 0.5
    XDG_CONFIG_HOME="$config" "$kelbo" >"$work/kelbo-$name.log" 2>&1 &
    local pid=$!
    wait "$recorder"
    # Whether the sound system was loaded into the running Kelbo.
    if grep -q 'libQt6Multimedia' "/proc/$pid/maps" 2>/dev/null; then
        echo yes >"$work/$name.multimedia"
    else
        echo no >"$work/$name.multimedia"
    fi
    kill -0 "$pid" 2>/dev/null || fail "$name: kelbo ended before the recording did"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [[ -s "$work/$name.raw" ]] || fail "$name: nothing recorded"
    sounding "$work/$name.raw"
}

# between VALUE LOW HIGH
between()
{
    awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'
}

step "a birthday today with Kelsnd.wav: the tune"
heard=$(run tune Alice "" yes)
echo "heard ${heard} s"
between "$heard" 2.3 3.0 || fail "the tune lasted ${heard} s, not about 2.6 s"
[[ $(cat "$work/tune.multimedia") == yes ]] || fail "the tune played without the sound system?"

step "a birthday today without Kelsnd.wav: silence"
heard=$(run silence Alice "" no)
echo "heard ${heard} s"
between "$heard" 0 0 || fail "${heard} s of sound without Kelsnd.wav"
[[ $(cat "$work/silence.multimedia") == no ]] || fail "a run with nothing to play loaded the sound system"

step "an appointment of today: the short beep"
heard=$(run beep "" Dentiste no)
echo "heard ${heard} s"
between "$heard" 0.1 0.5 || fail "the beep lasted ${heard} s"
[[ $(cat "$work/beep.multimedia") == yes ]] || fail "the beep played without the sound system?"
echo "PASS"
