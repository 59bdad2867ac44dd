#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: a data file at the size limit (64 MiB), about 2.6 million birthdays in the
# coming fortnight, on a private X server with trayer as the tray host.
# - Kelbo starts: its window shows with its lists, hides, and the icon goes into the tray; its
#   peak memory stays far below what millions of list lines would take; SIGTERM ends it with
#   status 0, taking its lock and socket with it.
# - SIGTERM sent as soon as Kelbo has read the file, while its pass runs, ends it the same normal
#   way, within a generous limit.
# A missing tool is a failure.
# Usage: big_file.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs Xvfb trayer xdotool xwininfo import convert awk

limit=$((64 * 1024 * 1024))
# Millions of list lines took some 300 bytes each; the file and its decoded text take three
# times its size, the rest of Kelbo well under 200 MiB.
peak_limit_kib=$((3 * limit / 1024 + 200 * 1024))

config_home

# The data file in the program's own format (windows-1252, CR LF): birthdays from today to 13
# days ahead in turn, as many as fit under the limit, then an appointment of today; the window
# shows for 5 seconds.
days=$(for k in $(seq 0 13); do date -d "$today_iso +$k days" '+%-d %-m'; done | paste -sd' ')
LC_ALL=C awk -v days="$days" -v limit="$limit" -v day="$today_day" -v month="$today_month" '
    BEGIN {
        n = split(days, d, " ")
        head = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n[Date Anniversaire]\r\n"
        tail = "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n" day "\r\n" month "\r\n0\r\nDentiste\r\n\r\n\r\n\r\n\r\n\r\n"
        printf "%s", head
        size = length(head) + length(tail)
        for (i = 0; ; i++) {
            k = (i % (n / 2)) * 2
            record = d[k + 1] "\r\n" d[k + 2] "\r\n1970\r\nPersonne num\351ro " i "\r\n"
            if (size + length(record) > limit)
                break
            printf "%s", record
            size += length(record)
        }
        printf "%s", tail
    }' >"$data" || fail "could not write the data file"
size=$(stat -c %s "$data")
((size > limit - 64 && size <= limit)) || fail "the data file holds $size bytes"
echo "data file: $size bytes"

main_window_of()
{
    local main
    main=$(kx_main_window_only) && [[ "$(xdotool getwindowpid "$main" 2>/dev/null)" == "$1" ]] &&
        echo "$main"
}

lock_and_socket_gone()
{
    ! compgen -G "$XDG_RUNTIME_DIR/kelbo-*.lock" >/dev/null &&
        [[ -z "$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'kelbo-*.socket')" ]]
}

# catches_sigterm PID: the process has its own handler for SIGTERM (bit 15 of SigCgt).
catches_sigterm()
{
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) && [[ -n "$mask" ]] &&
        (((0x$mask >> 14) & 1))
}

# has_read PID BYTES: the process has read at least BYTES bytes.
has_read()
{
    local read
    read=$(awk '/^rchar:/ {print $2}' "/proc/$1/io" 2>/dev/null) && [[ -n "$read" ]] &&
        ((read >= $2))
}

# ends_cleanly PID WHAT: within a generous limit, the process ends with status 0, without its
# lock and socket.
ends_cleanly()
{
    kx_wait 30 kx_ended "$1" || fail "$2 is still running 30 s after SIGTERM"
    ended_with "$1" 0 "$2"
    lock_and_socket_gone || fail "$2 left its lock or its socket"
}

kx_start "$work" || fail "no virtual display with a tray host"

step "the window shows with its lists, then hides; the icon goes into the tray"
kx_spawn "$work/start.log" "$kelbo"
pid=${KX_PIDS[-1]}
kx_wait 60 main_window_of "$pid" >/dev/null || fail "no start-up display"
main=$(main_window_of "$pid")
for list in 1 2 3; do
    kx_wait 10 kx_main_list_shows "$main" "$list" || fail "list $list shows nothing"
done
kx_wait 30 kx_hidden "$main" || fail "the window did not hide"
kx_wait 15 kx_tray_icon_count 1 || fail "not one icon in the tray"
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
echo "peak memory: $peak KiB"
((peak < peak_limit_kib)) || fail "peak memory $peak KiB, over $peak_limit_kib KiB"
kill -TERM "$pid"
ends_cleanly "$pid" "kelbo in the tray"
kx_wait 10 kx_tray_icon_count 0 || fail "SIGTERM left the icon in the tray"

step "SIGTERM while the pass runs ends kelbo the normal way"
kx_spawn "$work/term.log" "$kelbo"
pid=${KX_PIDS[-1]}
kx_wait 30 catches_sigterm "$pid" || fail "kelbo never handled SIGTERM"
kx_wait 30 has_read "$pid" "$size" || fail "kelbo did not read its data file"
if main_window_of "$pid" >/dev/null; then
    echo "(the window was already shown when SIGTERM came)"
fi
kill -TERM "$pid"
ends_cleanly "$pid" "kelbo in its pass"
kx_wait 10 kx_tray_icon_count 0 || fail "SIGTERM left an icon in the tray"
echo "PASS"
