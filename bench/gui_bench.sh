#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The GUI's figures, on a private virtual display (Xvfb) with trayer as the tray host:
#  - start-up: time from the process start to the map of the main window "Kelbo" (data file of
#    1000 birthdays and 1000 appointments, a start-up delay of 5 seconds), the whole run's CPU
#    time (until Kelbo has hidden into the tray and gone idle; then SIGTERM) and its peak memory,
#    against a Qt Widgets program that only shows an empty window. Both in turn, medians of
#    GUI_BENCH_RUNS runs (default 5) after one warm-up run of each; and the same window with one
#    line of text, the floor of any window that shows text.
#  - wake-ups while hidden in the tray, counted with strace attached to the running kelbo over
#    GUI_BENCH_SECONDS seconds (default 60): with no birthday today, and with one (the candle).
#  - the birthday tune: time from the map of the main window to the tune's stream on a private
#    PulseAudio server with a null sink (a birthday today and Kelsnd.wav), median of the runs.
#    Aim: within 100 ms either way. Skipped without pulseaudio and pactl.
# Last, the ratios that Kelbo aims at, side by side with their aims and PASS or MISS: start to
# window shown and peak memory in the tray against the empty window, and, when RATIOS (the file
# that bench_list --ratios wrote) is given, kelbo --list against remind.
# Usage: bench/gui_bench.sh BUILD_DIR [RATIOS]
set -euo pipefail

build=${1:?usage: gui_bench.sh BUILD_DIR [RATIOS]}
ratios=${2:-}
runs=${GUI_BENCH_RUNS:-5}
seconds=${GUI_BENCH_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../scripts/headless-x.sh
source "$here/../scripts/headless-x.sh"

kelbo=$build/src/kelbo
watch=$build/bench/gui_watch
minimal=$build/bench/minimal_window
datafile=$build/bench/gui_datafile

kx_require Xvfb trayer xdotool xwininfo strace timeout awk ||
    { echo "gui_bench: a tool is missing" >&2; exit 1; }
for program in "$kelbo" "$watch" "$minimal" "$datafile"; do
    [[ -x "$program" ]] || { echo "gui_bench: no $program (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-bench.XXXXXX")
cleanup()
{
    kx_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

kx_start "$work" || { echo "gui_bench: no virtual display with a tray host" >&2; exit 1; }
# Kelbo's single-instance socket goes to the temporary folder: keep it in ours.
export TMPDIR=$work
# The day of each run's pass is kept there too, not in the user's state folder.
export XDG_STATE_HOME=$work/state

# fresh_config NAME DELAY [birthday-today]: a new configuration folder holding the data file;
# prints its path. Each run gets its own, so no run meets another's single-instance lock.
fresh_config()
{
    local dir=$work/$1
    mkdir -p "$dir/kelbo"
    "$datafile" "$dir/kelbo/Kelbconf.ini" "${@:2}"
    echo "$dir"
}

# field LINE NAME: the value of NAME=value in a line of gui_watch.
field()
{
    tr ' ' '\n' <<<"$1" | awk -F= -v name="$2" '$1 == name {print $2}'
}

median()
{
    sort -g | awk '{v[NR] = $1} END {print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}

watch_kelbo()
{
    XDG_CONFIG_HOME=$(fresh_config "run$1" "$2") "$watch" --until-hidden Kelbo "$kelbo" \
        2>>"$work/watch.log"
}

watch_minimal()
{
    "$watch" Minimal "$minimal" "$@" 2>>"$work/watch.log"
}

failed()
{
    echo "gui_bench: $*" >&2
    cat "$work/watch.log" >&2
    exit 1
}

echo "GUI start-up, kelbo (1000 birthdays, 1000 appointments, start-up delay 5 s) and an empty"
echo "Qt Widgets window in turn, $runs runs each after a warm-up; load average $(cut -d' ' -f1-3 /proc/loadavg):"
watch_kelbo warm 1 >/dev/null || failed "kelbo's window did not show and hide"
watch_minimal >/dev/null || failed "the minimal window did not show"
: >"$work/kelbo.runs"
: >"$work/minimal.runs"
: >"$work/text.runs"
for ((i = 1; i <= runs; i++)); do
    watch_kelbo "$i" 5 >>"$work/kelbo.runs" || failed "kelbo's window did not show and hide"
    watch_minimal >>"$work/minimal.runs" || failed "the minimal window did not show"
    watch_minimal text >>"$work/text.runs" || failed "the window with a line of text did not show"
done

# column FILE NAME: the median of NAME over the runs in FILE.
column()
{
    while read -r line; do field "$line" "$2"; done <"$1" | median
}
column_list()
{
    while read -r line; do field "$line" "$2"; done <"$1" | sort -g | paste -sd' '
}
k_shown=$(column "$work/kelbo.runs" shown_ms)
m_shown=$(column "$work/minimal.runs" shown_ms)
k_cpu=$(column "$work/kelbo.runs" cpu_ms)
m_cpu=$(column "$work/minimal.runs" cpu_ms)
k_peak=$(column "$work/kelbo.runs" peak_kib)
m_peak=$(column "$work/minimal.runs" peak_kib)
ratio()
{
    awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'
}
# pair_ratio NAME: the median over the runs of kelbo's NAME divided by the empty window's NAME
# in the same round, which holds better than a ratio of medians while the machine's load drifts.
pair_ratio()
{
    paste -d' ' <(while read -r line; do field "$line" "$1"; done <"$work/kelbo.runs") \
        <(while read -r line; do field "$line" "$1"; done <"$work/${2:-minimal}.runs") |
        awk '{print $1 / $2}' | median | xargs printf '%.2f'
}
shown_ratio=$(pair_ratio shown_ms)
peak_ratio=$(pair_ratio peak_kib)
t_shown=$(column "$work/text.runs" shown_ms)
t_peak=$(column "$work/text.runs" peak_kib)
echo "  start to window shown: kelbo $k_shown ms, empty window $m_shown ms, ratio $shown_ratio" \
    "(kelbo's runs: $(column_list "$work/kelbo.runs" shown_ms))"
shown_for=$(while read -r line; do
    awk -v h="$(field "$line" hidden_ms)" -v s="$(field "$line" shown_ms)" 'BEGIN {print h - s}'
done <"$work/kelbo.runs" | median)
echo "  window shown for: $shown_for ms" \
    "of the 5 s delay, CPU used meanwhile $(column "$work/kelbo.runs" cpu_shown_ms) ms"
echo "  whole run's CPU time (user+sys): kelbo $k_cpu ms (aim: under 300 ms), empty window $m_cpu ms," \
    "ratio $(ratio "$k_cpu" "$m_cpu") (kelbo's runs: $(column_list "$work/kelbo.runs" cpu_ms))"
echo "  peak memory (VmHWM): kelbo $k_peak KiB, empty window $m_peak KiB, ratio $peak_ratio"
echo "  the same window with one line of text (the fonts any text needs): shown in $t_shown ms," \
    "peak memory $t_peak KiB; kelbo against it: start $(pair_ratio shown_ms text)," \
    "memory $(pair_ratio peak_kib text)"

# wakeups TRACE PID: from strace's output (-f -tt -T), counts the waits that slept: calls of
# the poll family, futex waits and sleeps that returned after at least 1 ms. Prints the main
# thread's count (its event loop) and every thread's, then the calls of each kind seen.
wakeups()
{
    awk -v main="$2" '
        function slept(line) { return match(line, /<[0-9.]+>$/) && substr(line, RSTART + 1, RLENGTH - 2) + 0 >= 0.001 }
        {
            tid = $1
            if ($0 ~ /<unfinished \.\.\.>$/) { pending[tid] = $3; next }
            if ($3 == "<...") { call = pending[tid]; delete pending[tid] } else call = $3
            name = call; sub(/\(.*/, "", name)
            calls[name]++
            if (name == "futex" && call !~ /FUTEX_WAIT/) next
            if (!slept($0)) next
            all++
            if (tid == main) loop++
        }
        END {
            printf "%d %d", loop, all
            for (n in calls) printf " %s:%d", n, calls[n]
            print ""
        }' "$1"
}

# tray_wakeups LABEL [birthday-today]: starts kelbo, waits until it is hidden in the tray and
# idle, then counts its wake-ups over $seconds seconds.
tray_wakeups()
{
    local config pid main trace=$work/trace.$1 loop all calls
    config=$(fresh_config "tray.$1" 1 "${@:2}")
    XDG_CONFIG_HOME=$config "$kelbo" >"$work/tray.$1.log" 2>&1 &
    pid=$!
    KX_PIDS+=("$pid")
    kx_wait 15 kx_main_window >/dev/null || failed "kelbo's window did not show"
    main=$(kx_main_window)
    kx_wait 15 kx_hidden "$main" || failed "kelbo did not hide"
    kx_wait 15 kx_tray_icon >/dev/null || failed "kelbo's icon is not in the tray"
    sleep 2
    timeout -s INT "$seconds" strace -f -qq -tt -T -o "$trace" \
        -e trace=poll,ppoll,select,pselect6,epoll_wait,nanosleep,clock_nanosleep,futex \
        -p "$pid" || (($? == 124)) || failed "strace could not attach to kelbo"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    read -r loop all calls < <(wakeups "$trace" "$pid")
    awk -v l="$loop" -v a="$all" -v s="$seconds" -v label="$1" -v calls="$calls" 'BEGIN {
        printf "  %s: event loop %.1f wake-ups per minute (%d in %d s); all threads %.1f per minute" \
            " (%d); calls seen: %s\n", label, l * 60 / s, l, s, a * 60 / s, a, calls }'
}

echo "Wake-ups while hidden in the tray, strace attached for $seconds s (a wake-up: a thread back"
echo "from a poll, futex wait or sleep that lasted at least 1 ms; the event loop is the main thread;"
echo "the others are Qt's X event reader, which wakes when the X server sends anything, and idle"
echo "D-Bus and pool threads). Aim: about once a minute, and about twice a second with the candle:"
tray_wakeups "no birthday today"
tray_wakeups "a birthday today (candle, 500 ms)" birthday-today

# tune_delay N: runs kelbo with a birthday today and Kelsnd.wav, stamping the sound server's new
# playback streams as they come; prints the milliseconds from the window's map to the first
# stream (negative when the tune started first).
tune_delay()
{
    local config events=$work/tune.$1.events start shown line stream
    config=$(fresh_config "tune$1" 1 birthday-today)
    : >"$config/kelbo/Kelsnd.wav"
    : >"$events"
    stdbuf -oL pactl subscribe 2>/dev/null > >(while read -r line; do
        [[ $line == *"'new' on sink-input"* ]] && date +%s%N >>"$events"
    done) &
    local subscriber=$!
    sleep 0.3
    start=$(date +%s%N)
    line=$(XDG_CONFIG_HOME=$config "$watch" --until-hidden Kelbo "$kelbo" 2>>"$work/watch.log") ||
        failed "kelbo's window did not show and hide"
    kill "$subscriber" 2>/dev/null
    wait "$subscriber" 2>/dev/null || true
    shown=$(field "$line" shown_ms)
    stream=$(head -n 1 "$events")
    [[ -n $stream ]] || failed "no tune was heard in run $1"
    awk -v s="$stream" -v t="$start" -v w="$shown" 'BEGIN {printf "%.1f\n", (s - t) / 1e6 - w}'
}

tune_ms=
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
    export PULSE_SERVER="unix:$work/pulse/native"
    unset PULSE_SINK
    mkdir -p "$work/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
        --load="module-native-protocol-unix socket=$work/pulse/native" \
        --load="module-null-sink sink_name=speakers" --load="module-always-sink" \
        >"$work/pulseaudio.log" 2>&1 &
    KX_PIDS+=($!)
    sink_ready()
    {
        pactl list short sinks 2>/dev/null | grep -q speakers
    }
    kx_wait 15 sink_ready || failed "PulseAudio did not start"
    pactl set-default-sink speakers
    echo
    echo "The birthday tune, from the window's map to the tune's stream on a null sink, $runs runs"
    echo "after a warm-up (aim: within 100 ms):"
    tune_delay warm >/dev/null
    : >"$work/tune.runs"
    for ((i = 1; i <= runs; i++)); do
        tune_delay "$i" >>"$work/tune.runs"
    done
    tune_ms=$(median <"$work/tune.runs")
    echo "  tune after window shown: $tune_ms ms (runs: $(sort -g "$work/tune.runs" | paste -sd' '))"
else
    echo "The birthday tune: skipped (no pulseaudio or pactl)"
fi

# verdict RATIO AIM: PASS when the ratio is within the aim.
verdict()
{
    awk -v r="$1" -v aim="$2" 'BEGIN {print (r <= aim ? "PASS" : "MISS")}'
}
row()
{
    printf '  %-34s %-12s %-24s %6s %7s  %s\n' "$1" "$2" "$3" "$4" "<= $5" "$(verdict "$4" "$5")"
}
echo
echo "Kelbo against its peers: medians, and the median of each run's ratio to its peer's run:"
printf '  %-34s %-12s %-24s %6s %7s  %s\n' "" kelbo peer ratio aim ""
if [[ -n $ratios ]]; then
    read -r _ list_ms remind_ms list_ratio < <(grep '^list ' "$ratios" | tail -n 1) ||
        failed "no kelbo --list figures in $ratios"
    row "kelbo --list, 1000 + 1000 entries" "$list_ms ms" "remind $remind_ms ms" "$list_ratio" 1.20
fi
row "GUI start to window shown" "$k_shown ms" "empty window $m_shown ms" "$shown_ratio" 1.15
row "peak memory while in the tray" "$k_peak KiB" "empty window $m_peak KiB" "$peak_ratio" 1.20
if [[ -n $tune_ms ]]; then
    printf '  %-34s %-12s %-24s %6s %7s  %s\n' "birthday tune after window shown" "$tune_ms ms" "" "" \
        "+-100" "$(awk -v t="$tune_ms" 'BEGIN {print (t <= 100 && t >= -100 ? "PASS" : "MISS")}')"
fi
