#!/usr/bin/env bash
# The Release build of bench/, shared by scripts/bench and scripts/load
# (through scripts/lib/load.sh), and reading scripts/bench's programs'
# KEY=value lines (load_clients prints its own tables). Source this file; it
# defines functions and runs nothing.
#
#   build_bench TARGET...   builds the targets in ${ORVANE_BENCH_BUILD:-build/bench}
#                           with ${ORVANE_BENCH_JOBS:-2} jobs; sets build to the folder
#   get LINE KEY            sets value to the value of KEY=value in LINE

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

# ORVANE_BENCH_BUILD and ORVANE_BENCH_JOBS let a shared machine keep its
# build folders apart and its cores free.
build_bench() {
    local repo
    repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    build="${ORVANE_BENCH_BUILD:-$repo/build/bench}"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON -DORVANE_BUILD_TESTS=OFF >&2
    cmake --build "$build" -j"${ORVANE_BENCH_JOBS:-2}" --target "$@" >&2
}

get() {
    if [[ " $1 " =~ \ $2=([^ ]+)\  ]]; then
        # shellcheck disable=SC2034 # read by the caller
        value="${BASH_REMATCH[1]}"
    else
        say "no $2 in: $1"
        exit 1
    fi
}
