# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end tests, sourced at their start with the test's arguments, the first
# being the kelbo binary ($kelbo): the X helpers, a private work folder ($work) removed on every
# exit together with every process the helpers started, the test's own fail and step, and what
# several tests set up alike (their tools, a configuration folder, a data file, a session bus,
# screenshots). Every *.log in $work is shown when a test fails.
# shellcheck shell=bash

# shellcheck source=../../scripts/headless-x.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/headless-x.sh"

kelbo=${1:?usage: $(basename "$0") KELBO_BINARY}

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

# Every test runs in an environment of its own, whoever runs it and in whatever locale: a home
# folder and XDG folders in $work (a user's own desktop settings would change what the tools
# do), and a UTF-8 locale (in a POSIX one xdotool cannot type "é"), messages untranslated.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" LC_ALL=C.UTF-8
unset LANGUAGE
mkdir -p "$HOME"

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

# needs TOOL...: the tools are there and $kelbo is a program; the test fails otherwise.
needs()
{
    kx_require "$@" || fail "a tool is missing"
    [[ -x "$kelbo" ]] || fail "no kelbo binary at $kelbo"
}

# config_home: exports XDG_CONFIG_HOME, a folder of the test's own with Kelbo's folder made in
# it, and XDG_STATE_HOME, another; sets $folder to Kelbo's folder, $data to its data file and
# $last_pass to the file that keeps the day of the last pass.
config_home()
{
    export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
    folder="$XDG_CONFIG_HOME/kelbo"
    # shellcheck disable=SC2034 # read by the tests that call this
    data="$folder/Kelbconf.ini" last_pass="$XDG_STATE_HOME/kelbo/last-pass"
    mkdir -p "$folder" || fail "cannot make $folder"
}

# data_file "DELAY SHOW ACTIVE" [BIRTHDAY...] [-- APPOINTMENT...]: prints a data file in the
# program's own format (CR LF) with these three settings and records. A record is given as
# "day|month|year|name" and written byte for byte, so that a name in windows-1252 is passed as
# $'L\xe9a'.
data_file()
{
    local delay show active
    read -r delay show active <<<"$1"
    shift
    printf 'Kelbodates\r\n\r\n[Configuration]\r\n %s \r\n %s \r\n %s \r\n\r\n' "$delay" "$show" "$active"
    printf '[Date Anniversaire]\r\n'
    while (($#)) && [[ $1 != -- ]]; do
        data_record "$1"
        shift
    done
    printf '\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n'
    if (($#)); then
        shift
    fi
    local record
    for record in "$@"; do
        data_record "$record"
    done
    printf '\r\n\r\n\r\n\r\n\r\n'
}

# data_record "day|month|year|name": prints the record's four lines.
data_record()
{
    local day month year name
    IFS='|' read -r day month year name <<<"$1"
    printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$day" "$month" "$year" "$name"
}

# birthday_file DELAY [APPOINTMENT]: prints a data file with a start-up delay of DELAY seconds,
# Alice's birthday today (born in 1990) and, when APPOINTMENT is given and not empty, an
# appointment of today.
birthday_file()
{
    local appointments=()
    [[ -z "${2:-}" ]] || appointments=("$today_day|$today_month|$today_year|$2")
    data_file "$1 1 1" "$today_day|$today_month|1990|Alice" -- "${appointments[@]}"
}

# session_bus: a private D-Bus session bus in $XDG_RUNTIME_DIR, exported as the session's.
session_bus()
{
    local bus="$XDG_RUNTIME_DIR/bus"
    kx_spawn "$work/dbus.log" dbus-daemon --session --nofork --address="unix:path=$bus"
    kx_wait 10 test -S "$bus" || fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"
}

# shot NAME [WINDOW [OPTION...]]: when KELBO_E2E_SHOTS names a folder, saves a screenshot there as
# NAME.png: on X the window WINDOW (by default the whole screen) through ImageMagick's import with
# the OPTIONs (a crop, say), on Wayland the whole output through grim. A screenshot that cannot be
# taken fails nothing.
shot()
{
    [[ -n "${KELBO_E2E_SHOTS:-}" ]] || return 0
    local file="$KELBO_E2E_SHOTS/$1.png"
    mkdir -p "$KELBO_E2E_SHOTS" || return 0
    if [[ -z "${DISPLAY:-}" && -n "${WAYLAND_DISPLAY:-}" ]]; then
        grim "$file" || true
    else
        import -window "${2:-root}" "${@:3}" "$file" || true
    fi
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

# run_as_nobody_when_root SCRIPT [ARG...]: sway refuses to run as root. As root, runs the test
# SCRIPT of this folder again (kelbo, then the ARGs) as the user nobody, from a copy of this
# folder's scripts and helpers in a folder of its own with kelbo and its libraries (kelbo finds them in ../lib from its own folder), and exits
# with its status; KELBO_E2E_SHOTS, when set, stays writable. As another user it returns at once.
run_as_nobody_when_root()
{
    (($(id -u) == 0)) || return 0
    local script=$1 tests top shots status
    tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    top=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-nobody.XXXXXX")
    mkdir -p "$top/tests/e2e" "$top/scripts" "$top/bin"
    cp "$tests"/*.sh "$tests"/*.py "$top/tests/e2e/"
    cp "$tests/../../scripts/headless-x.sh" "$top/scripts/"
    cp "$kelbo" "$top/bin/kelbo"
    cp -r "$(dirname "$kelbo")/../lib" "$top/lib"
    chmod 755 "$top"
    chown -R 65534:65534 "$top"
    shots=${KELBO_E2E_SHOTS:-}
    [[ -z "$shots" ]] || { mkdir -p "$shots" && chmod 777 "$shots"; }
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i PATH="$PATH" HOME="$top" TMPDIR="$top" LANG=C.UTF-8 KELBO_E2E_SHOTS="$shots" \
        bash "$top/tests/e2e/$script" "$top/bin/kelbo" "${@:2}"
    status=$?
    rm -rf "$top"
    exit $status
}

# sway_session: a headless sway of the test's own, on the session bus (session_bus first) and in
# $XDG_RUNTIME_DIR; exports WAYLAND_DISPLAY and SWAYSOCK, and hands the display to the bus so that
# the services it starts find it.
sway_session()
{
    cat >"$work/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1024x768
CONF
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        kx_spawn "$work/sway.log" sway -c "$work/sway.conf"
    kx_wait 15 sway_wayland_socket >/dev/null || fail "sway did not start"
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(sway_wayland_socket)
    kx_wait 10 sway_ipc_socket >/dev/null || fail "no sway socket"
    export SWAYSOCK
    SWAYSOCK=$(sway_ipc_socket)
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_RUNTIME_DIR >/dev/null 2>&1 ||
        fail "cannot pass the display to the session bus"
}
sway_wayland_socket()
{
    local socket
    for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
        [[ -S "$socket" ]] && basename "$socket" && return 0
    done
    return 1
}
sway_ipc_socket()
{
    compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1 | grep .
}

# bus_name_owned NAME: a program owns NAME on the session bus.
bus_name_owned()
{
    gdbus call --session --dest org.freedesktop.DBus --object-path / \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# waybar_tray: waybar with its module "tray" on the sway session, the StatusNotifierItem host.
waybar_tray()
{
    mkdir -p "$XDG_CONFIG_HOME/waybar"
    cat >"$XDG_CONFIG_HOME/waybar/config" <<'CONF'
{ "layer": "top", "position": "top", "height": 30, "modules-right": ["tray"],
  "tray": { "icon-size": 22, "spacing": 4 } }
CONF
    kx_spawn "$work/waybar.log" waybar
    kx_wait 15 bus_name_owned org.kde.StatusNotifierWatcher || fail "waybar did not start its tray"
}

# sni_item: the bus name of the first item registered with the StatusNotifierWatcher.
sni_item()
{
    local item
    item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null |
        grep -o "':[0-9.]*/[A-Za-z/]*'" | tr -d "'" | head -n1) || return 1
    [[ -n "$item" ]] || return 1
    echo "${item%%/*}"
}

# sni_property SERVICE NAME: the property NAME of the item SERVICE, as gdbus prints it.
sni_property()
{
    gdbus call --session --dest "$1" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$2"
}

# khal_config CONFIG VDIR DB: writes khal's configuration CONFIG for one calendar kept in the vdir
# VDIR (made here) with its cache DB, dates written ISO, times in UTC.
khal_config()
{
    mkdir -p "$2"
    cat >"$1" <<EOF
[calendars]
[[kelbo]]
path = $2
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
default_timezone = UTC
local_timezone = UTC
[sqlite]
path = $3
EOF
}

# notification_service: dunst as the session bus's notification service (with the configuration
# file $dunst_config when it is set), and dbus-monitor writing every call to Notify into
# $work/monitor.log (session_bus first).
notification_service()
{
    local dunst_args=()
    [[ -z "${dunst_config:-}" ]] || dunst_args=(-config "$dunst_config")
    kx_spawn "$work/dunst.log" dunst "${dunst_args[@]}"
    kx_wait 10 bus_name_owned org.freedesktop.Notifications ||
        fail "dunst did not take the notification service"
    kx_spawn "$work/monitor.log" dbus-monitor --session \
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"
    sleep 0.5
}

# notify_count N: exactly N calls to Notify so far.
notify_count()
{
    (($(grep -c 'member=Notify' "$work/monitor.log") == $1))
}

# accessibility_bus: the AT-SPI bus and its registry (at-spi2-core) on the session bus
# (session_bus first), as a desktop with a screen reader runs them; a missing part is a failure.
accessibility_bus()
{
    local dir launcher=
    for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/at-spi2; do
        [[ -x "$dir/at-spi-bus-launcher" && -x "$dir/at-spi2-registryd" ]] && launcher=$dir && break
    done
    [[ -n "$launcher" ]] || fail "at-spi-bus-launcher and at-spi2-registryd are missing (at-spi2-core)"
    kx_spawn "$work/at-spi-bus.log" "$launcher/at-spi-bus-launcher" --launch-immediately --a11y=1
    kx_wait 10 a11y_address >/dev/null || fail "the accessibility bus did not start"
    # The registry starts on the accessibility bus's demand; started here when it did not.
    if ! kx_wait 3 a11y_registry_up; then
        AT_SPI_BUS_ADDRESS=$(a11y_address) kx_spawn "$work/registryd.log" \
            "$launcher/at-spi2-registryd"
        kx_wait 10 a11y_registry_up || fail "the AT-SPI registry did not start"
    fi
}
a11y_address()
{
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | awk -F'"' '/string/ {print $2}' | grep .
}
a11y_registry_up()
{
    dbus-send --bus="$(a11y_address)" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null |
        grep -q 'boolean true'
}
