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
skip=77

# The shell inside is the first process of the new process namespace.
if [[ "${ORVANE_KEEPALIVE_NAMESPACE:-}" == 1 && $$ == 1 ]]; then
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

for tool in ip setpriv; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: the $tool command is missing"
        exit "$skip"
    fi
done
# Another user gets the namespaces inside a user namespace of their own,
# where the system allows that (not inside a chroot, for one).
namespaces=(--net --pid --fork --mount-proc)
if ((EUID != 0)); then
    namespaces=(--user --map-root-user "${namespaces[@]}")
fi
if ! unshare "${namespaces[@]}" true 2>/dev/null; then
    echo "skipped: unshare cannot make network and process namespaces here (as root it can)"
    exit "$skip"
fi

# unshare ignores TERM and INT: they go to the shell inside, which then stops
# the servers (that shell is unshare's one child).
ns_pid=""
# shellcheck disable=SC2317  # run by the trap below
stop_namespace() {
    local stat line ppid
    for stat in /proc/[0-9]*/stat; do
        line="$(cat "$stat" 2>/dev/null)" || continue
        read -r _ ppid _ <<<"${line##*) }"
        if [[ "$ppid" == "$ns_pid" ]]; then
            line="${stat#/proc/}"
            kill -TERM "${line%/stat}" 2>/dev/null || true
        fi
    done
}

# Killed outright, this shell takes unshare with it (--pdeathsig), and unshare
# the shell inside (--kill-child), which still stops the servers on its TERM;
# when that first process ends, the kernel ends all else in its namespace.
export ORVANE_KEEPALIVE_NAMESPACE=1
setpriv --pdeathsig KILL unshare "${namespaces[@]}" --kill-child=TERM bash "$0" "$binary" &
ns_pid=$!
trap stop_namespace TERM INT
status=0
while :; do
    wait "$ns_pid" && status=0 || status=$?
    kill -0 "$ns_pid" 2>/dev/null || break
done
exit "$status"
