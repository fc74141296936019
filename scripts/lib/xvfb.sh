#!/usr/bin/env bash
# A virtual X screen of a script's own. Source this file; it defines functions
# and runs nothing.
#
#   xvfb_start SCREEN LOG   start Xvfb with screen SCREEN (e.g. 1280x1024x24) at
#                           96 DPI on a free display; sets DISPLAY and XVFB_PID
#   xvfb_stop               stop it (idempotent)

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

XVFB_PID=""

xvfb_start() {
    if (($# != 2)); then
        say "usage: xvfb_start SCREEN LOG"
        return 2
    fi
    local screen="$1" log="$2" numberfile number="" i
    numberfile="$(mktemp)"
    # -displayfd: Xvfb takes the first free display and writes its number,
    # so two runs (or a person's own X server) never meet.
    Xvfb -displayfd 3 -screen 0 "$screen" -dpi 96 -nolisten tcp -noreset \
        3>"$numberfile" </dev/null >"$log" 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 300; i++)); do
        number="$(tr -dc '0-9' <"$numberfile")"
        if [[ -n "$number" && "$(tail -c 1 "$numberfile" | od -An -c | tr -d ' ')" == '\n' ]]; then
            break
        fi
        number=""
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numberfile"
    if [[ -z "$number" ]]; then
        say "Xvfb did not start; its log:"
        cat "$log" >&2 || true
        xvfb_stop
        return 1
    fi
    export DISPLAY=":$number"
}

xvfb_stop() {
    local i
    [[ -n "$XVFB_PID" ]] || return 0
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}
