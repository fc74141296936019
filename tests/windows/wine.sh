#!/usr/bin/env bash
# Runs a Windows program under wine, on an X server of its own (wine's
# windows need one, even hidden ones): the Windows test programs, and the
# Windows build's tests (its CMAKE_CROSSCOMPILING_EMULATOR). The wine prefix
# is made on first use, with a Korean font (scripts/lib/wine.sh), in the
# folder of scripts/test's run ($ORVANE_TEST_STATE) when there is one; wine's
# own temporary files go inside it. Nothing this script started outlives it.
#
#   wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]   exit code: the program's
#   wine.sh PREFIX --init                       makes the prefix only
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...] | $0 PREFIX --init" >&2
    exit 2
fi
# shellcheck source=../../scripts/lib/wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
prefix="$(realpath -m "$1")"
# Within a run of scripts/test the prefix lies in the run's own folder, which
# goes when the run ends; one a build folder, as each names its own.
if [[ -n "${ORVANE_TEST_STATE:-}" ]]; then
    prefix="$ORVANE_TEST_STATE/wine-$(printf '%s' "$prefix" | md5sum | cut -c1-12)"
fi
mkdir -p "$prefix"
wine_use "$prefix"
shift

if [[ "$1" == --init && -f "$WINEPREFIX/system.reg" ]]; then
    exit 0
fi

xvfb_pid=""
display_file="$(mktemp)"
# shellcheck disable=SC2317  # run by the EXIT trap
stop() {
    # Every wine process of this prefix first, while their X server is still there.
    wine_stop
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$display_file"
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
done
if [[ ! -s "$display_file" ]]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$(head -n1 "$display_file")"
export DISPLAY

wine_prefix_init
if [[ "$1" == --init ]]; then
    exit 0
fi

status=0
wine_run "$@" || status=$?
exit "$status"
