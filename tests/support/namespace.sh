#!/usr/bin/env bash
# Runs a test wrapper's own script again in network and process namespaces of
# its own, for tests that start servers there (on that namespace's loopback,
# where nothing outside sees or disturbs them). Source this file; it defines
# functions and runs nothing.
#
#   in_namespace                 true in the shell that namespace_run started:
#                                the first process of the new namespaces
#   namespace_run SCRIPT ARGS... runs "bash SCRIPT ARGS..." there and exits
#                                with its status; exits 77 (ctest's skip) when
#                                this machine cannot make the namespaces (for
#                                another user than root, inside a user
#                                namespace where it is root)
#
# However the outer script ends, nothing started inside outlives it: the
# inner shell gets TERM, and when it ends the kernel ends all else in its
# namespace.

in_namespace() {
    [[ "${ORVANE_TEST_NAMESPACE:-}" == 1 && $$ == 1 ]]
}

_namespace_pid=""

# unshare ignores TERM and INT: they go to the shell inside, which then stops
# its servers (that shell is unshare's one child).
_namespace_stop() {
    local stat line ppid
    for stat in /proc/[0-9]*/stat; do
        line="$(cat "$stat" 2>/dev/null)" || continue
        read -r _ ppid _ <<<"${line##*) }"
        if [[ "$ppid" == "$_namespace_pid" ]]; then
            line="${stat#/proc/}"
            kill -TERM "${line%/stat}" 2>/dev/null || true
        fi
    done
}

namespace_run() {
    local skip=77 tool status=0
    for tool in ip setpriv; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: the $tool command is missing"
            exit "$skip"
        fi
    done
    # Another user gets the namespaces inside a user namespace of their own,
    # where the system allows that (not inside a chroot, for one).
    local namespaces=(--net --pid --fork --mount-proc)
    if ((EUID != 0)); then
        namespaces=(--user --map-root-user "${namespaces[@]}")
    fi
    if ! unshare "${namespaces[@]}" true 2>/dev/null; then
        echo "skipped: unshare cannot make network and process namespaces here (as root it can)"
        exit "$skip"
    fi
    # Killed outright, this shell takes unshare with it (--pdeathsig), and
    # unshare the shell inside (--kill-child), which still stops its servers
    # on its TERM.
    export ORVANE_TEST_NAMESPACE=1
    setpriv --pdeathsig KILL unshare "${namespaces[@]}" --kill-child=TERM bash "$@" &
    _namespace_pid=$!
    trap _namespace_stop TERM INT
    while :; do
        wait "$_namespace_pid" && status=0 || status=$?
        kill -0 "$_namespace_pid" 2>/dev/null || break
    done
    exit "$status"
}
