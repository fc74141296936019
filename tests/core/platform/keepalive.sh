#!/usr/bin/env bash
# Runs tst_keepalive in network and process namespaces of its own, with both
# servers started on that namespace's loopback: the test cuts the way back
# from the counselling server, which nothing outside may see. However this
# script ends, nothing it started there outlives it.
#
#   keepalive.sh PATH-OF-tst_keepalive
#
# Exit code 77 (ctest's skip) when this machine cannot make the namespaces.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PATH-OF-tst_keepalive" >&2
    exit 2
fi
binary="$1"

# shellcheck source-path=SCRIPTDIR source=../../support/namespace.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/namespace.sh"

if in_namespace; then
    # shellcheck source-path=SCRIPTDIR source=../../../scripts/lib/servers_up.sh
    source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/servers_up.sh"
    ip link set lo up
    test_pid=""
    # shellcheck disable=SC2317  # run by the EXIT trap servers_up sets
    stop_test() {
        if [[ -n "$test_pid" ]]; then
            kill -KILL "$test_pid" 2>/dev/null || true
        fi
    }
    servers_up keepalive stop_test
    # In the background and waited for, so that a TERM is acted on at once.
    "$binary" &
    test_pid=$!
    wait "$test_pid"
    exit 0
fi

namespace_run "$0" "$binary"
