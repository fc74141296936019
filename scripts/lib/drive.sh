#!/usr/bin/env bash
# Driving the program from outside on an X screen, as a person does: its
# windows found, keys typed, clicks at its controls' places, text pasted, and
# those places in the layout's units. Used by scripts/tour and by the tests
# that sign in to a Windows build under wine. Source this file; it defines
# functions and the places and runs nothing.
#
# The caller sets, before driving:
#   DRIVE_PID         the program's process (under wine: wine's "start", which
#                     waits for it)
#   DRIVE_PERCENT     the layout's units in pixels, in per cent (100; 200 at
#                     twice the scale, 150 at 144 DPI)
#   DRIVE_WINE_TYPER  under wine, orvane-type-text.exe (wine_run types Hangul
#                     with it); empty for the Linux program
#   DRIVE_LOG         the program's output, named when it shows no window
# and calls drive_end when done (it ends the clipboard's owner paste left).
#
#   program_windows          the program's visible windows, one id a line
#   wait_window EXCEPT...    waits for a new window of the program, prints it
#   wait_gone WINDOW         waits until the window is no longer shown
#   geometry WINDOW          sets win_x, win_y, win_width, win_height
#   px UNITS                 the layout's units in pixels
#   expect_size WINDOW W H NAME [fitted]
#   click WINDOW X Y         a click at X,Y (the layout's units) of the window
#   type_text TEXT, press KEY..., paste TEXT, settle [SECONDS]

DRIVE_PID="" DRIVE_PERCENT=100 DRIVE_WINE_TYPER="" DRIVE_LOG=""
win_x=0 win_y=0 win_width=0 win_height=0
_drive_clip_pid=""

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

drive_end() {
    if [[ -n "$_drive_clip_pid" ]]; then
        kill -TERM "$_drive_clip_pid" 2>/dev/null || true
        wait "$_drive_clip_pid" 2>/dev/null || true
        _drive_clip_pid=""
    fi
}

# The visible windows of the program, one id a line. Under wine the process
# started is wine's "start", which waits for the program: its windows carry
# the program's name as their class.
program_windows() {
    if [[ -n "$DRIVE_WINE_TYPER" ]]; then
        xdotool search --onlyvisible --class '^orvaneviewer\.exe$' 2>/dev/null || true
    else
        xdotool search --onlyvisible --pid "$DRIVE_PID" 2>/dev/null || true
    fi
}

# wait_window EXCEPT...: waits (up to 30 s) for a visible window of the
# program other than those given, and prints its id.
wait_window() {
    local i w
    for ((i = 0; i < 300; i++)); do
        for w in $(program_windows); do
            if [[ " $* " != *" $w "* ]]; then
                echo "$w"
                return 0
            fi
        done
        kill -0 "$DRIVE_PID" 2>/dev/null || break
        sleep 0.1
    done
    say "The program showed no new window${DRIVE_LOG:+; see $DRIVE_LOG}"
    return 1
}

# wait_gone WINDOW: waits (up to 30 s) until the window is no longer shown.
wait_gone() {
    local i
    for ((i = 0; i < 300; i++)); do
        program_windows | grep -qx "$1" || return 0
        sleep 0.1
    done
    say "A window of the program stayed open"
    return 1
}

# geometry WINDOW: sets win_x, win_y, win_width and win_height (pixels).
geometry() {
    local line
    while IFS= read -r line; do
        case "$line" in
        X=*) win_x="${line#X=}" ;;
        Y=*) win_y="${line#Y=}" ;;
        WIDTH=*) win_width="${line#WIDTH=}" ;;
        HEIGHT=*) win_height="${line#HEIGHT=}" ;;
        *) ;; # the window's id and screen
        esac
    done < <(xdotool getwindowgeometry --shell "$1")
}

# px UNITS: the layout's units in pixels.
px() { echo $((($1 * DRIVE_PERCENT + 50) / 100)); }

# expect_size WINDOW WIDTH HEIGHT NAME [fitted]: the places below hold only
# for the layout's sizes (a pixel either way at 150 %, which rounds); a window
# of another size stops the tour. A fitted window may be less high, down to
# what the screen has room for.
expect_size() {
    local width height low
    geometry "$1"
    width="$(px "$2")" height="$(px "$3")"
    low="$height"
    [[ "${5:-}" != fitted ]] || low=$((height / 2))
    if ((win_width < width - 1 || win_width > width + 1 || win_height < low - 1 || win_height > height + 1)); then
        say "The $4 is ${win_width}x$win_height, not ${width}x$height:" \
            "the places scripts/tour clicks need the new layout's sizes"
        return 1
    fi
}

# click WINDOW X Y: a left click at X,Y of the window's client area, given in
# the layout's units (scaled here).
click() {
    geometry "$1"
    # From elsewhere first, so the control sees the pointer arrive.
    xdotool mousemove --sync 0 0 mousemove --sync $((win_x + $(px "$2"))) $((win_y + $(px "$3"))) click 1
}

# type_text TEXT: types TEXT key by key; xdotool maps a spare keycode for a
# character the keyboard lacks (Hangul) while it types it.
type_text() {
    # Under wine, text the X keyboard cannot type (Hangul) goes through
    # Windows' own input, as from an input method (orvane-type-text).
    if [[ -n "$DRIVE_WINE_TYPER" && "$1" == *[^[:ascii:]]* ]]; then
        wine_run "$DRIVE_WINE_TYPER" "$1"
    else
        xdotool type --delay 60 -- "$1"
    fi
}
press() { xdotool key --delay 80 "$@"; }

# paste TEXT: puts TEXT on the clipboard with xclip, then Ctrl+V.
paste() {
    drive_end
    printf '%s' "$1" | xclip -quiet -selection clipboard -t UTF8_STRING >/dev/null 2>&1 &
    _drive_clip_pid=$!
    sleep 0.3
    press ctrl+v
}

# What the program's windows need to settle after an action: a statement on a
# local server and a repaint.
settle() { sleep "${1:-0.8}"; }

# Places in the windows, in the layout's units (the windows' fixed sizes in
# src/gui): sign-in dialog 228x216, main window 682x735, result dialog 498x203.
# shellcheck disable=SC2034  # read by the scripts that drive the program
{
    #   sign-in: 확인 centred in the button bar at 10,175 (208x31)
    login_ok=(78 190)
    #   main: detail bar at top 3 (32 high), detail panel 386 high below it,
    #   list bar at 421 (32 high), grid from 453 with a 24-high header and
    #   22-high rows
    main_copy_all=(637 19)
    main_view_all=(228 437)
    main_write_result=(549 437)
    grid_first_row=478
    grid_row_height=22
    grid_date_x=111
    #   result dialog: the result row at 7,120 (buttons 119 wide, 3 apart),
    #   확인 centred in the button bar at 5,162 (488x31)
    result_second=(188 137)
    result_ok=(213 177)
}
