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

step()
{
    echo "$(date +%T.%3N) $*"
}
