#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The GUI's start against the data file's size, on a private virtual display (Xvfb) with trayer
# as the tray host. Data files from 1 MiB to the size limit (64 MiB), every birthday and
# appointment in the coming fortnight (each one a line of a list, or counted past the list's
# bound), a start-up delay of 0: for each, the time from the process start to the map of the main
# window, the whole run's CPU time (until Kelbo has hidden into the tray and gone idle) and its
# peak memory, medians of GUI_GROWTH_RUNS runs (default 3); then the CPU time per record beyond
# the smallest file, constant when the start grows linearly.
# Last, SIGTERM at the size limit: sent as soon as Kelbo has read the file, while its pass runs;
# the time until Kelbo has ended, and its status (0: the normal way out, as "Quitter").
# Usage: bench/gui_growth.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: gui_growth.sh BUILD_DIR}
runs=${GUI_GROWTH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../scripts/headless-x.sh
source "$here/../scripts/headless-x.sh"

kelbo=$build/src/kelbo
watch=$build/bench/gui_watch
datafile=$build/bench/gui_datafile
limit=$((64 * 1024 * 1024))

kx_require Xvfb trayer xdotool xwininfo awk ||
    { echo "gui_growth: a tool is missing" >&2; exit 1; }
for program in "$kelbo" "$watch" "$datafile"; do
    [[ -x "$program" ]] || { echo "gui_growth: no $program (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-growth.XXXXXX")
cleanup()
{
    kx_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

kx_start "$work" || { echo "gui_growth: no virtual display with a tray host" >&2; exit 1; }
# Kelbo's single-instance socket goes to the temporary folder: keep it in ours.
export TMPDIR=$work
# The day of each run's pass is kept there too, not in the user's state folder.
export XDG_STATE_HOME=$work/state

failed()
{
    echo "gui_growth: $*" >&2
    cat "$work/watch.log" >&2 2>/dev/null || true
    exit 1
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

echo "GUI start against the data file's size: every record in the coming fortnight, start-up"
echo "delay 0, medians of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg):"
printf '  %9s %10s %16s %10s %11s %22s\n' records bytes "window shown ms" "CPU ms" "peak KiB" \
    "CPU us/record beyond"
first_records=
first_cpu=
for ((size = 1024 * 1024; size <= limit; size *= 2)); do
    dir=$work/size$size
    mkdir -p "$dir/kelbo"
    records=$("$datafile" "$dir/kelbo/Kelbconf.ini" 0 fortnight "$size") ||
        failed "cannot write a data file of $size bytes"
    bytes=$(stat -c %s "$dir/kelbo/Kelbconf.ini")
    : >"$work/runs"
    for ((i = 1; i <= runs; i++)); do
        # Each run gets the lock for itself: the one before has ended.
        XDG_CONFIG_HOME=$dir "$watch" --until-hidden Kelbo "$kelbo" >>"$work/runs" \
            2>>"$work/watch.log" || failed "kelbo's window did not show and hide ($size bytes)"
    done
    shown=$(while read -r line; do field "$line" shown_ms; done <"$work/runs" | median)
    cpu=$(while read -r line; do field "$line" cpu_ms; done <"$work/runs" | median)
    peak=$(while read -r line; do field "$line" peak_kib; done <"$work/runs" | median)
    if [[ -z $first_records ]]; then
        first_records=$records
        first_cpu=$cpu
        beyond="-"
    else
        beyond=$(awk -v c="$cpu" -v c0="$first_cpu" -v r="$records" -v r0="$first_records" \
            'BEGIN {printf "%.2f", (c - c0) * 1000 / (r - r0)}')
    fi
    printf '  %9d %10d %16s %10s %11s %22s\n' "$records" "$bytes" "$shown" "$cpu" "$peak" "$beyond"
done

# SIGTERM while the pass runs, on the largest file (the last one written).
catches_sigterm()
{
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) && [[ -n "$mask" ]] &&
        (((0x$mask >> 14) & 1))
}
has_read()
{
    local read
    read=$(awk '/^rchar:/ {print $2}' "/proc/$1/io" 2>/dev/null) && [[ -n "$read" ]] &&
        ((read >= $2))
}
echo
echo "SIGTERM at the size limit, sent once Kelbo has read its file (its pass then runs):"
: >"$work/term.runs"
for ((i = 1; i <= runs; i++)); do
    XDG_CONFIG_HOME=$dir "$kelbo" >/dev/null 2>>"$work/watch.log" &
    pid=$!
    kx_wait 30 catches_sigterm "$pid" || failed "kelbo never handled SIGTERM"
    kx_wait 30 has_read "$pid" "$bytes" || failed "kelbo did not read its data file"
    sent=$(date +%s%N)
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    ended=$(date +%s%N)
    ((status == 0)) || failed "kelbo ended with status $status after SIGTERM"
    awk -v a="$sent" -v b="$ended" 'BEGIN {printf "%.0f\n", (b - a) / 1e6}' >>"$work/term.runs"
done
echo "  ended with status 0 after $(median <"$work/term.runs") ms" \
    "(runs: $(sort -g "$work/term.runs" | paste -sd' ') ms)"
