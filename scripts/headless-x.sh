# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shell functions that run Kelbo on a private virtual display (Xvfb) with a tray host (trayer):
# the end-to-end test and `make run` on a machine without a display use them. Source this file,
# call kx_start WORKDIR, and kx_stop on every way out (a trap on EXIT).

KX_PIDS=()

kx_require()
{
    local missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "missing tools: ${missing[*]} (scripts/install-deps installs them)" >&2
        return 1
    fi
}

# kx_wait SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; fails when
# SECONDS have passed.
kx_wait()
{
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        (($(date +%s%N) < deadline)) || return 1
        sleep 0.1
    done
}

# kx_spawn LOGFILE COMMAND...: starts COMMAND in the background and remembers it for kx_stop.
kx_spawn()
{
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    KX_PIDS+=($!)
}

kx_tray_ready()
{
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    grep -q '("panel" "trayer")' <<<"$tree" && grep -q '"trayer": ()' <<<"$tree"
}

# kx_display_ours NUMBER PID: the X server PID answers on display NUMBER and holds its lock.
kx_display_ours()
{
    kill -0 "$2" 2>/dev/null && [[ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")" == "$2" ]] &&
        DISPLAY=":$1" xwininfo -root >/dev/null 2>&1
}

# kx_display_settled NUMBER PID: the X server has either died or taken display NUMBER.
kx_display_settled()
{
    kx_ended "$2" || kx_display_ours "$1" "$2"
}

# kx_start WORKDIR [--no-tray]: a virtual screen of its own (a free display number, no TCP) with
# trayer at its bottom right (unless --no-tray); exports DISPLAY. The session bus and Wayland are
# kept out, so that the icon goes to trayer. Display numbers are drawn at random far above the
# usual ones, so that servers started by hand or by other tests at the same time are left alone.
kx_start()
{
    local dir=$1 attempt number pid
    DISPLAY=
    for attempt in 1 2 3 4 5; do
        number=$((200 + RANDOM % 700))
        [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]] && continue
        # -noreset: an X server resets when its last client leaves, and the check below is such a
        # client; a tool connecting during that reset is refused ("cannot open display").
        Xvfb ":$number" -noreset -nolisten tcp -screen 0 1024x768x24 >"$dir/xvfb.log" 2>&1 &
        pid=$!
        if kx_wait 10 kx_display_settled "$number" "$pid" && kx_display_ours "$number" "$pid"; then
            KX_PIDS+=("$pid")
            DISPLAY=":$number"
            break
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        echo "Xvfb could not start on :$number (attempt $attempt)" >&2
    done
    if [[ -z "$DISPLAY" ]]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY
    unset WAYLAND_DISPLAY
    # No session bus: an unset address would make the D-Bus library start one for the display
    # (dbus-launch), which would outlive the display and start a notification service.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
    export QT_QPA_PLATFORM=xcb
    mkdir -p "$dir/runtime"
    chmod 700 "$dir/runtime"
    export XDG_RUNTIME_DIR="$dir/runtime"
    [[ "${2:-}" == --no-tray ]] || kx_start_tray "$dir"
}

# kx_start_tray WORKDIR: starts trayer at the bottom right of the display and waits for it.
kx_start_tray()
{
    local dir=$1
    kx_spawn "$dir/trayer.log" trayer --edge bottom --align right --widthtype request \
        --height 32 --SetDockType true --transparent false
    if ! kx_wait 15 kx_tray_ready; then
        echo "trayer did not start:" >&2
        cat "$dir/trayer.log" >&2
        return 1
    fi
}

# Ends what kx_start and kx_spawn started, the latest first.
kx_stop()
{
    local i pid
    for ((i = ${#KX_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${KX_PIDS[i]}
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            kx_wait 5 kx_ended "$pid" || kill -9 "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    KX_PIDS=()
}

# kx_ended PID: the process is gone.
kx_ended()
{
    ! kill -0 "$1" 2>/dev/null
}

# kx_viewable WINDOW: the window is mapped and on screen.
kx_viewable()
{
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

kx_hidden()
{
    ! kx_viewable "$1"
}

# Prints the id of Kelbo's visible main window (titled "Kelbo", larger than an icon).
kx_main_window()
{
    local id width
    for id in $(xdotool search --onlyvisible --name '^Kelbo$' 2>/dev/null); do
        width=$(xwininfo -id "$id" | awk '/^ *Width:/ {print $2}')
        if ((width > 100)); then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# Prints the id of Kelbo's icon when it is embedded in trayer's panel.
kx_tray_icon()
{
    local panel
    panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [[ -n "$panel" ]] || return 1
    xwininfo -tree -id "$panel" | awk '/\("kelbo" "[Kk]elbo"\)/ {print $1; found = 1; exit} END {exit !found}'
}

# kx_geometry WINDOW: prints "X Y WIDTH HEIGHT" of the window on the screen.
kx_geometry()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
        /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}'
}

# kx_click WINDOW BUTTON [FRACTION_Y]: clicks in the window, at mid width and at FRACTION_Y of its
# height (default: the middle).
kx_click()
{
    local x y w h
    read -r x y w h < <(kx_geometry "$1")
    local at_y=$((y + h * ${3:-50} / 100))
    xdotool mousemove $((x + w / 2)) "$at_y" click "$2"
}

# Prints the id of Kelbo's visible main window, leaving out its message boxes, which carry the
# same title "Kelbo" but are dialogs.
kx_main_window_only()
{
    local id
    for id in $(xdotool search --onlyvisible --name '^Kelbo$' 2>/dev/null); do
        kx_is_dialog "$id" || {
            echo "$id"
            return 0
        }
    done
    return 1
}

kx_is_dialog()
{
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'
}

# kx_dialog TITLE: prints the id of a visible dialog (a message box) titled TITLE.
kx_dialog()
{
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        if kx_is_dialog "$id"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# kx_window TITLE: prints the id of a visible window titled exactly TITLE.
kx_window()
{
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .
}

# kx_no_window TITLE: no visible window is titled TITLE.
kx_no_window()
{
    ! kx_window "$1" >/dev/null
}

# Prints the ids of all of Kelbo's icons embedded in trayer's panel, one a line.
kx_tray_icons()
{
    local panel
    panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [[ -n "$panel" ]] || return 1
    xwininfo -tree -id "$panel" | awk '/\("kelbo" "[Kk]elbo"\)/ {print $1}'
}

# kx_tray_icon_count N: exactly N of Kelbo's icons are in trayer's panel.
kx_tray_icon_count()
{
    (($(kx_tray_icons | grep -c .) == $1))
}

# kx_focus WINDOW: gives WINDOW the keyboard. There is no window manager on the virtual display:
# Qt sets the input focus itself when it activates a window, and xdotool's key presses (XTEST)
# go to the window holding it. This makes sure of it, and waits until the server confirms.
kx_focus()
{
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$(($1))" ]] || xdotool windowfocus --sync "$1"
}

# kx_twips WINDOW WINDOW_WIDTH_TWIPS LEFT TOP WIDTH HEIGHT [INSET]: prints, as WxH+X+Y in the
# window's pixels, a control's place given in twips. Kelbo turns twips into pixels with one factor
# for a whole window: the window's width in pixels over its width in twips. INSET pixels are taken
# off each side (to stay clear of a frame).
kx_twips()
{
    local width
    width=$(xwininfo -id "$1" | awk '/^ *Width:/ {print $2}')
    awk -v px="$width" -v twips="$2" -v l="$3" -v t="$4" -v w="$5" -v h="$6" -v inset="${7:-0}" '
        function at(v) { return int(v * px / twips + 0.5) }
        BEGIN {
            x = at(l) + inset; y = at(t) + inset
            printf "%dx%d+%d+%d\n", at(l + w) - inset - x, at(t + h) - inset - y, x, y
        }'
}

# kx_click_twips WINDOW WINDOW_WIDTH_TWIPS LEFT TOP WIDTH HEIGHT [BUTTON]: clicks in the middle of
# a control given in twips.
kx_click_twips()
{
    local x y w h cw ch cx cy
    read -r x y w h < <(kx_geometry "$1")
    IFS='x+' read -r cw ch cx cy < <(kx_twips "$1" "$2" "$3" "$4" "$5" "$6")
    xdotool mousemove $((x + cx + cw / 2)) $((y + cy + ch / 2)) click "${7:-1}"
}

# kx_ink WINDOW GEOMETRY: prints how many dark pixels (text) the window shows inside GEOMETRY
# (WxH+X+Y in the window's pixels). A blank list box has none.
kx_ink()
{
    import -window "$1" png:- 2>/dev/null | convert png:- -crop "$2" +repage -colorspace Gray \
        -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}

# kx_main_list_ink WINDOW N: dark pixels inside list N (1, 2 or 3) of Kelbo's main window.
kx_main_list_ink()
{
    local tops=(0 240 1800 3000) heights=(0 1200 810 615)
    kx_ink "$1" "$(kx_twips "$1" 4695 120 "${tops[$2]}" 4455 "${heights[$2]}" 3)"
}

# kx_main_list_shows WINDOW N: list N of Kelbo's main window holds text.
kx_main_list_shows()
{
    local ink
    ink=$(kx_main_list_ink "$1" "$2") && ((ink > 0))
}

# kx_new_window BEFORE: prints a visible Kelbo window whose id is not in BEFORE (the ids, one a
# line, that were visible earlier).
kx_new_window()
{
    comm -13 <(echo "$1") <(xdotool search --onlyvisible --classname '^kelbo$' | sort) |
        head -n1 | grep .
}

# kx_tray_quit: chooses "Quitter" in the menu of Kelbo's tray icon, as a user does.
kx_tray_quit()
{
    local icon before menu
    icon=$(kx_tray_icon) || return 1
    before=$(xdotool search --onlyvisible --classname '^kelbo$' | sort)
    kx_click "$icon" 3
    kx_wait 10 kx_new_window "$before" >/dev/null || return 1
    menu=$(kx_new_window "$before") || return 1
    kx_click "$menu" 1 80
}
