#!/usr/bin/env bash
# Runs tst_cluster in network and process namespaces of their own, with a
# Galera cluster of three nodes and HAProxy on that namespace's loopback
# (scripts/cluster): HAProxy takes the counselling server's address, which
# outside belongs to the test servers. However this script ends, nothing it
# started there outlives it.
#
#   cluster.sh PATH-OF-tst_cluster
#
# Exported for the test:
#   ORVANE_CLUSTER        absolute path of scripts/cluster ("kill N",
#                         "rejoin N", "sql N ...")
#   ORVANE_CLUSTER_STATE  the cluster's folder, on a file system in memory
#
# Exit code 77 (ctest's skip) when this machine cannot make the namespaces or
# lacks the cluster's packages.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PATH-OF-tst_cluster" >&2
    exit 2
fi
binary="$1"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# shellcheck source-path=SCRIPTDIR source=../support/namespace.sh
source "$repo/tests/support/namespace.sh"

if in_namespace; then
    ip link set lo up
    # The nodes run as mysql, which must reach their folder: a file system
    # of this mount namespace's own on /mnt, gone with it whatever happens.
    folder=/mnt
    mount -t tmpfs -o mode=0711,size=2g orvane-cluster "$folder"
    export ORVANE_CLUSTER="$repo/scripts/cluster"
    export ORVANE_CLUSTER_STATE="$folder/cluster"
    test_pid=""
    # shellcheck disable=SC2317  # run by the trap below
    stop_all() {
        local rc=$?
        trap - EXIT INT TERM
        if [[ -n "$test_pid" ]]; then
            kill -KILL "$test_pid" 2>/dev/null || true
        fi
        "$ORVANE_CLUSTER" stop || true
        exit "$rc"
    }
    trap stop_all EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    started=$SECONDS
    "$ORVANE_CLUSTER" start
    echo "The cluster started in $((SECONDS - started)) s"
    # In the background and waited for, so that a TERM is acted on at once.
    "$binary" &
    test_pid=$!
    wait "$test_pid"
    exit 0
fi

# The nodes run as the system user mysql, which a user namespace of another
# user does not have.
if ((EUID != 0)); then
    echo "skipped: the cluster's nodes run as the user mysql, which needs root (scripts/test runs as root in CI)"
    exit 77
fi
for need in /mnt /usr/lib/galera/libgalera_smm.so /usr/sbin/haproxy /usr/bin/wsrep_sst_rsync /usr/bin/rsync; do
    if [[ ! -e "$need" ]]; then
        echo "skipped: $need is missing (scripts/test installs the cluster's packages)"
        exit 77
    fi
done
namespace_run "$0" "$binary"
