#!/usr/bin/env bash
# The counselling server as a MariaDB Galera cluster: three nodes and HAProxy
# in front of them on the counselling server's address. Source this file; it
# reads config/servers.env, defines functions and runs nothing else.
#
#   cluster_start            start the nodes that are not running (a cluster
#                            that is down is bootstrapped from its most
#                            advanced node, a new one initialised) and HAProxy
#   cluster_stop             stop HAProxy and the nodes (idempotent)
#   cluster_kill N           SIGKILL node N, as a machine that dies
#   cluster_rejoin N         start node N again; returns once it is Synced
#   cluster_sql N [ARGS...]  the mariadb client as root on node N, UTF-8
#   cluster_status           each node's state and HAProxy's
#
# Settings: ORVANE_CLUSTER_STATE, the folder of the cluster's state (default
# .state/cluster in the repository); from config/servers.env the nodes'
# ORVANE_CLUSTER_NODE<N>_ADDRESS, and the counselling server's address,
# password and database, which the cluster serves through the proxy.
#
# Layout below ORVANE_CLUSTER_STATE:
#   nodeN/                   node N as scripts/lib/servers.sh lays out a
#                            server (data/, mariadbd.sock, error.log, ...)
#   haproxy.cfg, haproxy.pid the proxy
#
# Started by root, the nodes run as the system user mysql and own their
# folders: the rsync state transfer starts a daemon as the server's user,
# which under root would be nobody and could not read a root-owned data
# folder. Started by another user, they run as that user.

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"

require_settings ORVANE_CLUSTER_NODE1_ADDRESS ORVANE_CLUSTER_NODE2_ADDRESS ORVANE_CLUSTER_NODE3_ADDRESS \
    ORVANE_CLUSTER_CHECK_USER || return 1

ORVANE_CLUSTER_STATE="${ORVANE_CLUSTER_STATE:-$ORVANE_ROOT/.state/cluster}"
ORVANE_CLUSTER_NODES=(1 2 3)
# The node in use holds every program's connection, and after a failover
# another node holds them all: each node takes as many as the whole centre
# (and HAProxy sends a node at most this many less room for administrators).
ORVANE_CLUSTER_MAX_CONNECTIONS=1010
ORVANE_CLUSTER_PROXY_MAXCONN=1000
# How soon the nodes give up on one that went silent, and so how long a
# program's read on another node waits for the cluster's new membership
# (docs/scale-out.md): suspected after 2 s of silence (Galera's default 5 s),
# with keep-alives every 0.5 s, a check every 0.25 s and the membership
# round's messages resent every 0.5 s (without that last one a shorter
# suspicion left the cluster with no primary component). Shorter still
# evicted nodes merely paused on a busy shared host.
ORVANE_CLUSTER_EVS="evs.suspect_timeout=PT2S;evs.keepalive_period=PT0.5S;evs.inactive_check_period=PT0.25S;evs.join_retrans_period=PT0.5S"
_CLUSTER_PROVIDER=/usr/lib/galera/libgalera_smm.so
# A joining node copies the data before its socket answers.
_CLUSTER_JOIN_SECONDS=120

_cluster_address() {
    local key="ORVANE_CLUSTER_NODE${1}_ADDRESS"
    printf '%s' "${!key}"
}

_cluster_check_node() {
    if [[ ! "${1:-}" =~ ^[123]$ ]]; then
        say "no node '${1:-}': the nodes are 1, 2 and 3"
        return 2
    fi
}

# The folder of the cluster, made and made absolute; as root, owned by mysql
# and reachable by it.
_cluster_state() {
    mkdir -p "$ORVANE_CLUSTER_STATE"
    ORVANE_CLUSTER_STATE="$(cd "$ORVANE_CLUSTER_STATE" && pwd)"
    if ((EUID == 0)); then
        if ! id mysql >/dev/null 2>&1; then
            say "there is no system user mysql (the mariadb-server package makes it)"
            return 1
        fi
        chown mysql:mysql "$ORVANE_CLUSTER_STATE"
        chmod 0711 "$ORVANE_CLUSTER_STATE"
        install -d -m 0700 -o mysql -g mysql "$ORVANE_CLUSTER_STATE/tmp"
        if ! runuser -u mysql -- test -w "$ORVANE_CLUSTER_STATE"; then
            say "the user mysql cannot reach $ORVANE_CLUSTER_STATE: let it search the folders above (chmod o+x)"
            return 1
        fi
    else
        install -d -m 0700 "$ORVANE_CLUSTER_STATE/tmp"
    fi
}

# Runs the servers.sh functions with the nodes' system user, and their
# temporary files (the server's, the state transfer's) where that user may
# write them.
_cluster_as_nodes() {
    local _DB_OS_USER=mysql _DB_START_SECONDS="$_CLUSTER_JOIN_SECONDS"
    local -x TMPDIR="$ORVANE_CLUSTER_STATE/tmp"
    ((EUID == 0)) || _DB_OS_USER="$(id -un)"
    "$@"
}

_cluster_node_args() {
    local n="$1" dir address peers="" i
    dir="$(_db_dir "node$n" "$ORVANE_CLUSTER_STATE")"
    address="$(_cluster_address "$n")"
    for i in "${ORVANE_CLUSTER_NODES[@]}"; do
        peers+="${peers:+,}$(_cluster_address "$i")"
    done
    _db_server_args "node$n" "$address" "$dir" "$(db_socket "node$n" "$ORVANE_CLUSTER_STATE")"
    # Galera replicates rows; interleaved auto-increment locks keep
    # concurrent inserts from waiting on each other across the nodes.
    printf '%s\n' \
        --wsrep-on=ON \
        --wsrep-provider="$_CLUSTER_PROVIDER" \
        --wsrep-cluster-name=orvane \
        --wsrep-cluster-address="gcomm://$peers" \
        --wsrep-node-name="node$n" \
        --wsrep-node-address="$address" \
        --wsrep-provider-options="gmcast.listen_addr=tcp://$address:4567;ist.recv_addr=$address:4568;gcache.size=32M;$ORVANE_CLUSTER_EVS" \
        --wsrep-sst-method=rsync \
        --wsrep-sst-receive-address="$address:4444" \
        --binlog-format=ROW \
        --innodb-autoinc-lock-mode=2 \
        --default-storage-engine=InnoDB \
        --max-connections="$ORVANE_CLUSTER_MAX_CONNECTIONS" \
        --tmpdir="$ORVANE_CLUSTER_STATE/tmp"
}

# Prints the position node N's data holds ("uuid:seqno"), from grastate.dat
# after a clean stop, else recovered from InnoDB's log (a node that was
# killed); nothing for a node without data.
_cluster_position() {
    local n="$1" dir grastate uuid seqno log
    dir="$(_db_dir "node$n" "$ORVANE_CLUSTER_STATE")"
    grastate="$dir/data/grastate.dat"
    [[ -f "$dir/initialised" && -f "$grastate" ]] || return 0
    uuid="$(sed -n 's/^uuid:[[:space:]]*//p' "$grastate")"
    seqno="$(sed -n 's/^seqno:[[:space:]]*//p' "$grastate")"
    if [[ "$seqno" == -1 ]]; then
        log="$dir/recover.log"
        rm -f "$log"
        local args=()
        mapfile -t args < <(_cluster_as_nodes _cluster_node_args "$n")
        args=("${args[@]/#--log-error=*/--log-error=$log}")
        if ((EUID == 0)); then
            touch "$log"
            chown mysql:mysql "$log"
        fi
        _cluster_as_nodes "$(_mariadbd)" "${args[@]}" --wsrep-recover >/dev/null 2>&1 || true
        local recovered
        recovered="$(sed -n 's/.*WSREP: Recovered position: *//p' "$log" | tail -n 1)"
        [[ -n "$recovered" ]] || return 0
        uuid="${recovered%:*}"
        seqno="${recovered##*:}"
    fi
    printf '%s:%s' "$uuid" "$seqno"
}

_cluster_safe_to_bootstrap() {
    local grastate
    grastate="$(_db_dir "node$1" "$ORVANE_CLUSTER_STATE")/data/grastate.dat"
    [[ -f "$grastate" ]] && grep -q '^safe_to_bootstrap: *1' "$grastate"
}

# Starts node N: a new cluster from it (bootstrap) or joining the running
# nodes; returns once it is Synced.
_cluster_start_node() {
    local n="$1" mode="$2" dir address position="" first=0 args=()
    dir="$(_db_dir "node$n" "$ORVANE_CLUSTER_STATE")"
    address="$(_cluster_address "$n")"
    _db_port_free "$address" || return 1
    # Root signs in over the node's socket without a password: nobody else
    # may reach it.
    mkdir -p "$dir"
    chmod 0700 "$dir"
    if ((EUID == 0)); then
        chown mysql:mysql "$dir"
        touch "$dir/error.log"
        chown mysql:mysql "$dir/error.log"
    fi
    if [[ ! -f "$dir/initialised" ]]; then
        if [[ "$mode" == bootstrap ]]; then
            first=1
            say "Initialising node $n in $dir"
            _cluster_as_nodes _db_initialise "node$n" "$dir" || return 1
        else
            # Its data comes whole from a running node (state transfer).
            rm -rf "$dir/data"
            mkdir -p "$dir/data"
            ((EUID != 0)) || chown mysql:mysql "$dir/data"
        fi
    else
        position="$(_cluster_position "$n")"
        # The view a killed node saved would have it wait for that old
        # cluster to re-form (seconds) before it joins the running one.
        [[ "$mode" != join ]] || rm -f "$dir/data/gvwstate.dat"
    fi
    mapfile -t args < <(_cluster_as_nodes _cluster_node_args "$n")
    if [[ "$mode" == bootstrap ]]; then
        args+=(--wsrep-new-cluster)
        # A node that is not the last to have stopped refuses to found a
        # cluster; the caller chose it as the most advanced one.
        [[ ! -f "$dir/data/grastate.dat" ]] ||
            sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$dir/data/grastate.dat"
    fi
    # A killed node that knows its position catches up on the writes it
    # missed (incremental transfer) instead of copying everything.
    [[ -z "$position" ]] || args+=(--wsrep-start-position="$position")
    _cluster_as_nodes _db_launch "node$n" "$address" "$ORVANE_CLUSTER_STATE" "${args[@]}" || return 1
    _cluster_wait_synced "$n" || return 1
    if ((first)); then
        _cluster_first_setup "$n" || return 1
    fi
    # A node that joined took its data and its account from the others.
    [[ -f "$dir/initialised" ]] || touch "$dir/initialised"
    say "Node $n runs on $address:$ORVANE_DB_PORT (Synced)"
}

_cluster_first_setup() {
    _db_first_setup "node$1" "$ORVANE_CLUSTER_STATE" "$ORVANE_COUNSELLING_PASSWORD" \
        "$ORVANE_COUNSELLING_DATABASE" || return 1
    # From the proxy's machine only, as the nodes see its checks: on this one
    # loopback's own address, which a connection to a node's address leaves
    # from (the mariadb client cannot choose another).
    cluster_sql "$1" -e "CREATE USER '$ORVANE_CLUSTER_CHECK_USER'@'127.0.0.1'"
}

_cluster_state_of() {
    cluster_sql "$1" -N -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                            WHERE VARIABLE_NAME = 'WSREP_LOCAL_STATE_COMMENT'" 2>/dev/null || true
}

_cluster_wait_synced() {
    local n="$1" i state=""
    for ((i = 0; i < _CLUSTER_JOIN_SECONDS * 10; i++)); do
        state="$(_cluster_state_of "$n")"
        [[ "$state" == Synced ]] && return 0
        db_running "node$n" "$ORVANE_CLUSTER_STATE" || break
        sleep 0.1
    done
    say "node $n did not become Synced (state: ${state:-none}); end of its log:"
    tail -n 30 "$(_db_dir "node$n" "$ORVANE_CLUSTER_STATE")/error.log" >&2 || true
    return 1
}

_cluster_running_nodes() {
    local n
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        if db_running "node$n" "$ORVANE_CLUSTER_STATE"; then
            printf '%s\n' "$n"
        fi
    done
}

# The node to found the cluster from when none runs: the one that stopped
# last (safe to bootstrap), else the one whose data went furthest.
_cluster_bootstrap_node() {
    local n best="" best_seqno=-2 position seqno
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        if _cluster_safe_to_bootstrap "$n"; then
            printf '%s' "$n"
            return 0
        fi
    done
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        position="$(_cluster_position "$n")"
        [[ -n "$position" ]] || continue
        seqno="${position##*:}"
        if ((seqno > best_seqno)); then
            best="$n"
            best_seqno="$seqno"
        fi
    done
    printf '%s' "${best:-1}"
}

cluster_start() {
    local n running first
    _cluster_state || return 1
    mapfile -t running < <(_cluster_running_nodes)
    if ((${#running[@]} == 0)); then
        first="$(_cluster_bootstrap_node)"
        _cluster_start_node "$first" bootstrap || return 1
    fi
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        db_running "node$n" "$ORVANE_CLUSTER_STATE" || _cluster_start_node "$n" join || return 1
    done
    _cluster_proxy_start
}

cluster_stop() {
    local n
    [[ -d "$ORVANE_CLUSTER_STATE" ]] || return 0
    ORVANE_CLUSTER_STATE="$(cd "$ORVANE_CLUSTER_STATE" && pwd)"
    _cluster_proxy_stop
    # The first node stops last, so that the next start founds the cluster
    # from it.
    for n in 3 2 1; do
        db_stop "node$n" "$ORVANE_CLUSTER_STATE" || return 1
    done
}

cluster_kill() {
    local n="$1" pid dir i
    _cluster_check_node "$n" || return 2
    ORVANE_CLUSTER_STATE="$(cd "$ORVANE_CLUSTER_STATE" && pwd)"
    dir="$(_db_dir "node$n" "$ORVANE_CLUSTER_STATE")"
    pid="$(_db_pid "node$n" "$ORVANE_CLUSTER_STATE")"
    if [[ -z "$pid" ]]; then
        say "node $n is not running"
        return 1
    fi
    kill -KILL "$pid"
    # Gone once its port refuses: the process shows as ended while its other
    # threads may still hold the listening socket for a moment.
    for ((i = 0; i < 100; i++)); do
        if ! _db_pid_is_ours "$pid" "$dir" && ! _db_port_open "$(_cluster_address "$n")" "$ORVANE_DB_PORT"; then
            break
        fi
        sleep 0.05
    done
    say "Node $n (pid $pid) killed"
}

cluster_rejoin() {
    local n="$1"
    _cluster_check_node "$n" || return 2
    _cluster_state || return 1
    if db_running "node$n" "$ORVANE_CLUSTER_STATE"; then
        say "node $n is already running"
        return 1
    fi
    if [[ -z "$(_cluster_running_nodes)" ]]; then
        say "no node runs for node $n to join: use start"
        return 1
    fi
    _cluster_start_node "$n" join
}

cluster_sql() {
    local n="$1"
    _cluster_check_node "$n" || return 2
    shift
    db_root "node$n" "$(cd "$ORVANE_CLUSTER_STATE" && pwd)" "$@"
}

cluster_status() {
    local n state size all=0
    ORVANE_CLUSTER_STATE="$(cd "$ORVANE_CLUSTER_STATE" 2>/dev/null && pwd || printf '%s' "$ORVANE_CLUSTER_STATE")"
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        if db_running "node$n" "$ORVANE_CLUSTER_STATE"; then
            state="$(_cluster_state_of "$n")"
            size="$(cluster_sql "$n" -N -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                                            WHERE VARIABLE_NAME = 'WSREP_CLUSTER_SIZE'" 2>/dev/null || true)"
            echo "node$n $(_cluster_address "$n"): running, ${state:-no answer}, cluster of ${size:-?}"
        else
            echo "node$n $(_cluster_address "$n"): stopped"
            all=1
        fi
    done
    if [[ -n "$(_cluster_proxy_pid)" ]]; then
        echo "haproxy $ORVANE_COUNSELLING_ADDRESS:$ORVANE_DB_PORT: running"
    else
        echo "haproxy $ORVANE_COUNSELLING_ADDRESS:$ORVANE_DB_PORT: stopped"
        all=1
    fi
    return "$all"
}

# HAProxy ----------------------------------------------------------------

_cluster_proxy_pid() {
    _live_pid "$ORVANE_CLUSTER_STATE/haproxy.pid" "$ORVANE_CLUSTER_STATE/haproxy.cfg"
}

# The proxy's configuration; docs/scale-out.md explains it.
cluster_proxy_config() {
    local n
    cat <<CFG
global
    maxconn 4000
    # The nodes' health is Galera's own state, read by a script.
    external-check
    insecure-fork-wanted

defaults
    mode tcp
    timeout connect 5s
    # A program sends a statement a minute and may wait long on one: as the
    # server's own idle limit.
    timeout client 8h
    timeout server 8h
    # A connect that a node refuses is tried again at once on the next node.
    retries 2
    option redispatch 1

frontend counselling
    bind $ORVANE_COUNSELLING_ADDRESS:$ORVANE_DB_PORT
    option clitcpka
    default_backend nodes

backend nodes
    # The first node that is up takes every connection (up to maxconn); the
    # others stand by, in order. They are not "backup" servers: a connect
    # the first node refuses can then go to the next one at once.
    balance first
    # Healthy while Synced and ready (scripts/lib/cluster-check), not merely
    # answering a sign-in: a node waking from a freeze or joining takes
    # connections seconds before it takes statements. Taken back after four
    # good checks half a second apart: a node waking from a freeze answers
    # with the state it had before it for most of a second (0.77 s
    # measured), until it notices it was left behind.
    option external-check
    external-check path "/usr/bin:/bin"
    external-check command $ORVANE_ROOT/scripts/lib/cluster-check
    option srvtcpka
    source $ORVANE_COUNSELLING_ADDRESS
    default-server inter 500ms fall 2 rise 4 on-marked-down shutdown-sessions maxconn $ORVANE_CLUSTER_PROXY_MAXCONN
CFG
    for n in "${ORVANE_CLUSTER_NODES[@]}"; do
        printf '    server node%s %s:%s check\n' "$n" "$(_cluster_address "$n")" "$ORVANE_DB_PORT"
    done
}

_cluster_proxy_start() {
    local cfg="$ORVANE_CLUSTER_STATE/haproxy.cfg" i
    [[ -z "$(_cluster_proxy_pid)" ]] || return 0
    if _db_port_open "$ORVANE_COUNSELLING_ADDRESS" "$ORVANE_DB_PORT"; then
        say "port $ORVANE_DB_PORT on $ORVANE_COUNSELLING_ADDRESS is already in use (the single counselling server?); stop it first"
        return 1
    fi
    cluster_proxy_config >"$cfg"
    rm -f "$ORVANE_CLUSTER_STATE/haproxy.pid"
    (
        _close_extra_fds
        exec haproxy -q -D -f "$cfg" -p "$ORVANE_CLUSTER_STATE/haproxy.pid"
    ) </dev/null >>"$ORVANE_CLUSTER_STATE/haproxy.log" 2>&1 || {
        say "HAProxy did not start; end of $ORVANE_CLUSTER_STATE/haproxy.log:"
        tail -n 20 "$ORVANE_CLUSTER_STATE/haproxy.log" >&2 || true
        return 1
    }
    # Up once its first check found the first node, and the program's account
    # reaches the calls through it.
    for ((i = 0; i < 100; i++)); do
        if db_account "$ORVANE_COUNSELLING_ADDRESS" "$ORVANE_COUNSELLING_PASSWORD" "$ORVANE_COUNSELLING_DATABASE" \
            -N -e 'SELECT 1' >/dev/null 2>&1; then
            say "HAProxy runs on $ORVANE_COUNSELLING_ADDRESS:$ORVANE_DB_PORT"
            return 0
        fi
        sleep 0.1
    done
    say "HAProxy does not pass connections on $ORVANE_COUNSELLING_ADDRESS:$ORVANE_DB_PORT"
    return 1
}

_cluster_proxy_stop() {
    local pid i
    pid="$(_cluster_proxy_pid)"
    [[ -n "$pid" ]] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$ORVANE_CLUSTER_STATE/haproxy.pid"
    say "HAProxy has stopped"
}
