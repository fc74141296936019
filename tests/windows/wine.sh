#!/usr/bin/env bash
# Runs a Windows test program under wine, on an X server of its own (wine's
# windows need one, even hidden ones). The wine prefix is made on first use;
# nothing this script started outlives it.
#
#   wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]   exit code: the program's
#   wine.sh PREFIX --init                       makes the prefix only
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...] | $0 PREFIX --init" >&2
    exit 2
fi
prefix="$1"
shift

# Debian puts no wine64 on the path. The overrides keep the first start from
# offering to install Mono and Gecko, and from writing menu entries into $HOME.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

if [[ "$1" == --init && -f "$prefix/system.reg" ]]; then
    exit 0
fi

xvfb_pid=""
display_file="$(mktemp)"
# shellcheck disable=SC2317  # run by the EXIT trap
stop() {
    # Every wine process of this prefix first, while their X server is still there.
    "$wineserver" -k 2>/dev/null || true
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$display_file"
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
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

if [[ ! -f "$prefix/system.reg" ]]; then
    mkdir -p "$prefix"
    "$wine" wineboot --init
    "$wineserver" -w
fi
if [[ "$1" == --init ]]; then
    exit 0
fi

status=0
"$wine" "$@" || status=$?
exit "$status"
