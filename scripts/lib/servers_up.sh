#!/usr/bin/env bash
# Both servers in a temporary folder for the length of one script run, as
# scripts/test and scripts/bench use them. Source this file; it defines
# functions and runs nothing.
#
#   servers_up PREFIX [HOOK]   make the folder, arrange its clean-up on exit and
#                              start the directory and the counselling server

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"

_servers_up_hook=""

# servers_up PREFIX [HOOK]: makes ${TMPDIR:-/tmp}/orvane-PREFIX.XXXXXX, sets the
# global variable state to it and starts both servers there. When the script
# exits, for whatever reason, the function HOOK (if given) runs first, then
# both servers stop and the folder goes. INT and TERM end the script with 130
# and 143; the EXIT trap set here replaces any the caller had.
servers_up() {
    if (($# < 1 || $# > 2)); then
        say "usage: servers_up PREFIX [HOOK]"
        return 2
    fi
    _servers_up_hook="${2:-}"
    state="$(mktemp -d "${TMPDIR:-/tmp}/orvane-$1.XXXXXX")"
    trap _servers_down EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    db_start_known directory "$state" || return 1
    db_start_known counselling "$state" || return 1
}

_servers_down() {
    local rc=$?
    trap - EXIT INT TERM
    if [[ -n "$_servers_up_hook" ]]; then
        "$_servers_up_hook" || true
    fi
    db_stop counselling "$state" || true
    db_stop directory "$state" || true
    rm -rf "$state"
    exit "$rc"
}
