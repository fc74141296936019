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
# shellcheck source=scripts/lib/wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
prefix="$(realpath -m "$1")"
# Within a run of scripts/test the prefix lies in the run's own folder, which
# goes when the run ends; the Linux and the Windows build's wine tests, run
# one after the other, share it.
if [[ -n "${ORVANE_TEST_STATE:-}" ]]; then
    prefix="$ORVANE_TEST_STATE/wine"
fi
mkdir -p "$prefix"
wine_use "$prefix"
shift

if [[ "$1" == --init && -f "$WINEPREFIX/system.reg" ]]; then
    exit 0
fi

# shellcheck disable=SC2317  # run by the EXIT trap
stop() {
    # Every wine process of this prefix first, while their X server is still there.
    wine_stop
    xvfb_stop
}
trap stop EXIT
# Its log inside the prefix, where wine_use put TMPDIR.
xvfb_start 1024x768x24 "$TMPDIR/xvfb.log"

wine_prefix_init
if [[ "$1" == --init ]]; then
    exit 0
fi

status=0
wine_run "$@" || status=$?
exit "$status"
