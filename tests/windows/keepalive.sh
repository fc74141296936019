#!/usr/bin/env bash
# Runs tst_win_keepalive under wine (wine.sh) holding its connection, and
# reads the keep-alive timer the system set on it: wine's sockets are the
# host's, so ss shows what Windows' SIO_KEEPALIVE_VALS asked for. The first
# probe must be due within the program's 30 seconds, not the system's two
# hours (nor 30,000 seconds, had the milliseconds gone wrong).
#
#   keepalive.sh PREFIX   (run in the folder of tst_win_keepalive.exe)
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PREFIX" >&2
    exit 2
fi
here="$(dirname "${BASH_SOURCE[0]}")"

coproc test_run { bash "$here/wine.sh" "$1" tst_win_keepalive.exe --hold 2>&1; }
# shellcheck disable=SC2154  # set by coproc
test_pid=$test_run_PID
from_test=${test_run[0]}
to_test=${test_run[1]}
# Ends the run however this script ends: its input closing lets it finish.
finish() {
    if [[ -n "$to_test" ]]; then
        exec {to_test}>&-
        to_test=""
    fi
}
trap finish EXIT

port=""
while IFS= read -r -t 60 line <&"$from_test"; do
    line="${line%$'\r'}"
    echo "$line"
    if [[ "$line" =~ ^PORT\ ([0-9]+)$ ]]; then
        port="${BASH_REMATCH[1]}"
        break
    fi
done
if [[ -z "$port" ]]; then
    echo "FAIL: the test program gave no port"
    exit 1
fi

timer="$(ss -tnoH state established "( sport = :$port )")"
echo "ss: $timer"
status=0
if [[ "$timer" =~ timer:\(keepalive,([0-9]+)sec, ]] && ((BASH_REMATCH[1] >= 20 && BASH_REMATCH[1] <= 30)); then
    echo "PASS: the first probe is due within 30 seconds"
else
    echo "FAIL: no keep-alive timer of at most 30 seconds on port $port"
    status=1
fi

finish
# What the program printed after its input closed (bash may have closed the
# pipe once the run ended), and its exit code.
tr -d '\r' <&"$from_test" 2>/dev/null || true
wait "$test_pid" || status=1
exit "$status"
