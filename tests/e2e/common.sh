# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end tests, sourced at their start: the X helpers, a private work folder
# ($work) removed on every exit together with every process the helpers started, and the test's
# own fail and step. Every *.log in $work is shown when a test fails.
# shellcheck shell=bash

# shellcheck source=../../scripts/headless-x.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/headless-x.sh"

# Today's date, read once: a test that runs across midnight still agrees with itself.
# shellcheck disable=SC2034 # read by the tests that source this file
read -r today_day today_month today_year today_iso < <(date '+%d %m %Y %F')

work=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-e2e.XXXXXX")
cleanup()
{
    kx_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail()
{
    echo "FAIL: $*" >&2
    if [[ -n "${DISPLAY:-}" ]]; then
        echo "--- windows:" >&2
        xwininfo -root -tree 2>&1 | grep -v 'has no name' >&2
    fi
    local log
    for log in "$work"/*.log; do
        [[ -f "$log" ]] || continue
        echo "--- $(basename "$log"):" >&2
        cat "$log" >&2
    done
    exit 1
}

# birthday_file DELAY [APPOINTMENT]: prints a data file in the program's own format with a start-up
# delay of DELAY seconds, Alice's birthday today (born in 1990) and, when APPOINTMENT is given and
# not empty, an appointment of today.
birthday_file()
{
    printf 'Kelbodates\r\n\r\n[Configuration]\r\n %s \r\n 1 \r\n 1 \r\n\r\n' "$1"
    printf '[Date Anniversaire]\r\n%s\r\n%s\r\n1990\r\nAlice\r\n' "$today_day" "$today_month"
    printf '\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n'
    [[ -z "${2:-}" ]] || printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$today_day" "$today_month" "$today_year" "$2"
    printf '\r\n\r\n\r\n\r\n\r\n'
}

# ended_with PID STATUS WHAT: the process PID ends within a few seconds with STATUS.
ended_with()
{
    local status
    kx_wait 15 kx_ended "$1" || fail "$3 is still running"
    # Quietly: bash would announce a process killed by a signal.
    wait "$1" 2>/dev/null
    status=$?
    ((status == $2)) || fail "$3 ended with status $status"
}

step()
{
    echo "$(date +%T.%3N) $*"
}
