#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What playing a sound costs Kelbo in memory: the peak resident memory (VmHWM) of the tray process
# once its birthday tune has played, against the same tray that played nothing. Both runs start
# Kelbo on a private virtual display (Xvfb, trayer as the tray host) with a private PulseAudio
# server whose null sink stands for the speakers, and a data file with a birthday today (the
# candle burns in both): with Kelsnd.wav beside it the tune plays, in a sound player that Kelbo
# starts (kelbo-play, which loads the sound library; Kelbo itself never does); without it nothing
# plays. Each run waits until Kelbo has hidden into the tray and the tune is over, then reads the
# peak. Both in turn, SOUND_BENCH_RUNS runs each (default 5) after a warm-up of each; the ratio is
# the median of each round's ratio. Aim: at most 1.07. Last, the sound player's own peak while
# it plays the tune alone, the memory a sound costs for its 3 seconds.
# Usage: bench/gui_sound.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: gui_sound.sh BUILD_DIR}
runs=${SOUND_BENCH_RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../scripts/headless-x.sh
source "$here/../scripts/headless-x.sh"

kelbo=$build/src/kelbo
datafile=$build/bench/gui_datafile
# The sound player and its library, in Kelbo's library folder; the tune, in its data folder.
player=$(find "$(realpath "$build")/lib" -name kelbo-play -type f 2>/dev/null | head -n 1)
tune_file=$(find "$(realpath "$build")/share" -name Kelsnd.wav 2>/dev/null | head -n 1)

kx_require Xvfb trayer xdotool xwininfo pulseaudio pactl awk /usr/bin/time ||
    { echo "gui_sound: a tool is missing" >&2; exit 1; }
for program in "$kelbo" "$datafile" "${player:-kelbo-play}"; do
    [[ -x "$program" ]] || { echo "gui_sound: no $program (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-sound-bench.XXXXXX")
cleanup()
{
    kx_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failed()
{
    echo "gui_sound: $*" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    exit 1
}

kx_start "$work" || failed "no virtual display with a tray host"
# Kelbo's single-instance socket goes to the temporary folder: keep it in ours.
export TMPDIR=$work
export PULSE_SERVER="unix:$work/pulse/native"
unset PULSE_SINK
mkdir -p "$work/pulse"
kx_spawn "$work/pulseaudio.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --log-target=stderr --load="module-native-protocol-unix socket=$work/pulse/native" \
    --load="module-null-sink sink_name=speakers" --load="module-always-sink"
sink_ready()
{
    pactl list short sinks 2>/dev/null | grep -q speakers
}
kx_wait 15 sink_ready || failed "PulseAudio did not start"
pactl set-default-sink speakers

median()
{
    sort -g | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}

# status_kib PID NAME: a figure of /proc/PID/status, in KiB.
status_kib()
{
    awk -v name="$2:" '$1 == name {print $2}' "/proc/$1/status"
}

# tray_peak NAME tune|silent: starts Kelbo with a birthday today, with Kelsnd.wav or without;
# once it is in the tray and the tune is over, prints its peak memory in KiB. Checks that Kelbo
# never loaded the sound library itself and that a stream went to the sound server exactly when
# the tune was asked for.
tray_peak()
{
    local config=$work/$1 pid main peak streams events=$work/$1.events
    mkdir -p "$config/kelbo"
    "$datafile" "$config/kelbo/Kelbconf.ini" 1 birthday-today
    [[ $2 == tune ]] && : >"$config/kelbo/Kelsnd.wav"
    : >"$events"
    stdbuf -oL pactl subscribe 2>/dev/null > >(while read -r line; do
        [[ $line == *"'new' on sink-input"* ]] && echo "$line" >>"$events"
    done) &
    local subscriber=$!
    sleep 0.3
    XDG_CONFIG_HOME=$config "$kelbo" >"$work/kelbo-$1.log" 2>&1 &
    pid=$!
    KX_PIDS+=("$pid")
    kx_wait 15 kx_main_window >/dev/null || failed "$1: kelbo's window did not show"
    main=$(kx_main_window)
    kx_wait 15 kx_hidden "$main" || failed "$1: kelbo did not hide"
    kx_wait 15 kx_tray_icon >/dev/null || failed "$1: kelbo's icon is not in the tray"
    # The tune (2.7 s) began at the start-up pass, a second before the window hid.
    sleep 3
    peak=$(status_kib "$pid" VmHWM)
    local loaded=no
    grep -q 'libkelbo-sound\.so' "/proc/$pid/maps" && loaded=yes
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    kill "$subscriber" 2>/dev/null
    wait "$subscriber" 2>/dev/null || true
    streams=$(wc -l <"$events")
    [[ $loaded == no ]] || failed "$1: kelbo loaded the sound library itself"
    if [[ $2 == tune ]]; then
        ((streams > 0)) || failed "$1: no stream reached the sound server"
    else
        ((streams == 0)) || failed "$1: a stream reached the sound server without a sound"
    fi
    echo "$peak"
}

echo "Peak memory (VmHWM) of Kelbo in the tray once its birthday tune has played, against the"
echo "same tray that played nothing; $runs runs each after a warm-up, load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg):"
tray_peak warm-tune tune >/dev/null
tray_peak warm-silent silent >/dev/null
: >"$work/tune.runs"
: >"$work/silent.runs"
for ((i = 1; i <= runs; i++)); do
    tray_peak "tune$i" tune >>"$work/tune.runs"
    tray_peak "silent$i" silent >>"$work/silent.runs"
done
tune=$(median <"$work/tune.runs")
silent=$(median <"$work/silent.runs")
ratio=$(paste -d' ' "$work/tune.runs" "$work/silent.runs" | awk '{print $1 / $2}' | median |
    xargs printf '%.3f')
echo "  after the tune: $tune KiB (runs: $(sort -g "$work/tune.runs" | paste -sd' '))"
echo "  no sound:       $silent KiB (runs: $(sort -g "$work/silent.runs" | paste -sd' '))"
echo "  ratio $ratio, aim <= 1.07: $(awk -v r="$ratio" 'BEGIN {print (r <= 1.07 ? "PASS" : "MISS")}')"
: >"$work/player.runs"
for ((i = 1; i <= runs; i++)); do
    /usr/bin/time -f %M -o "$work/player.kib" "$player" "$(dirname "$player")/libkelbo-sound.so" \
        file "$tune_file" 2>>"$work/player.log" ||
        failed "the sound player did not play the tune"
    cat "$work/player.kib" >>"$work/player.runs"
done
echo "  the sound player alone, playing the tune: $(median <"$work/player.runs") KiB" \
    "(runs: $(sort -g "$work/player.runs" | paste -sd' '))"
