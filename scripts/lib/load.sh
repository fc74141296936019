#!/usr/bin/env bash
# What scripts/load and scripts/load-cluster share: load_clients built, the
# counselling server of a run, the simulated centre seeded, and the run's
# time. load_clients measures and prints the tables; these functions start,
# stop and wait. Source this file; it defines functions and runs nothing.
#
#   load_build                 builds load_clients (Release, as scripts/bench
#                              builds); sets load_clients to its path
#   load_files N               lets this shell open N files (one socket a
#                              program), else fails
#   load_deadline SECONDS      the run is to end SECONDS from now
#   left                       the seconds left of it, at least 1
#   load_server_up PREFIX [MARIADBD OPTION...]
#                              starts the counselling server, with these
#                              options added, in a new folder
#                              ${TMPDIR:-/tmp}/orvane-PREFIX.XXXXXX (state);
#                              on exit the function named by load_exit_hook
#                              runs first, if set, then the server stops and
#                              the folder goes
#   sql [MARIADB ARGS...]      the mariadb client as root on that server's
#                              database, bounded by the time left
#   server_pid                 the pid of that server
#   counsellors_sql N          SQL: the result labels, the counsellors
#                              PREFIX0001 ... of N, and 100 second-line ones
#   calls_for_sql CALLS N      SQL: the table of calls emptied, then CALLS
#                              unfinished calls for each of N counsellors
#   settle SQL-COMMAND...      waits (60 s at most) until the server has
#                              written out what seeding left in its buffer pool
#   wait_quiet SQL-COMMAND...  waits (10 s at most) until only the asking
#                              connection is left
#
# PREFIX is the counsellors' prefix: L0001, L0002, ...

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"
# shellcheck source-path=SCRIPTDIR source=bench.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench.sh"
# shellcheck source-path=SCRIPTDIR source=../../bench/seed.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/seed.sh"

PREFIX=L
load_exit_hook=""

load_build() {
    build_bench load_clients
    # shellcheck disable=SC2034 # read by the caller
    load_clients="$build/bin/load_clients"
}

load_files() {
    if [[ "$(ulimit -n)" != unlimited ]] && (($(ulimit -n) < $1)); then
        if ! ulimit -n "$1" 2>/dev/null; then
            say "this shell may open only $(ulimit -n) files; $1 are needed (ulimit -n)"
            return 1
        fi
    fi
}

_load_deadline=0

load_deadline() {
    _load_deadline=$((SECONDS + $1))
}

left() {
    local l=$((_load_deadline - SECONDS))
    # A timeout of 0 would mean none.
    echo $((l > 0 ? l : 1))
}

load_server_up() {
    local prefix="$1"
    shift
    state="$(mktemp -d "${TMPDIR:-/tmp}/orvane-$prefix.XXXXXX")"
    trap _load_down EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    say "Starting the counselling server with: $*"
    db_start_known counselling "$state" "$@"
}

_load_down() {
    local rc=$?
    trap - EXIT INT TERM
    if [[ -n "$load_exit_hook" ]]; then
        "$load_exit_hook" || true
    fi
    db_stop counselling "$state" || true
    rm -rf "$state"
    exit "$rc"
}

sql() {
    timeout "$(left)" mariadb --no-defaults --socket="$(db_socket counselling "$state")" -uroot \
        --default-character-set=utf8mb4 "$ORVANE_COUNSELLING_DATABASE" "$@"
}

server_pid() {
    _db_pid counselling "$state"
}

# The second-line counsellors are those the list's second subquery reads.
counsellors_sql() {
    labels_sql
    cat <<SQL
INSERT INTO user (ucode, name)
    SELECT CONCAT('$PREFIX', LPAD(seq, 4, '0')), CONCAT('상담원', seq) FROM seq_1_to_$1;
INSERT INTO user2 (ucode, name, phone)
    SELECT CONCAT('S', LPAD(seq, 3, '0')), CONCAT('이차', seq), CONCAT('010', LPAD(seq * 7919, 8, '0'))
    FROM seq_1_to_100;
SQL
}

# The counsellors' calls interleaved, as they come in.
calls_for_sql() {
    local calls="$1" counsellors="$2"
    echo 'TRUNCATE TABLE admit;'
    calls_sql $((calls * counsellors)) "CONCAT('$PREFIX', LPAD(1 + seq % $counsellors, 4, '0'))" 0
    echo 'ANALYZE TABLE admit;'
}

# So that work does not land in a step's CPU time.
settle() {
    local i dirty
    "$@" -e 'SET GLOBAL innodb_max_dirty_pages_pct = 0'
    for ((i = 0; i < 600; i++)); do
        dirty="$("$@" -N -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                             WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'")"
        ((dirty == 0)) && break
        sleep 0.1
    done
    "$@" -e 'SET GLOBAL innodb_max_dirty_pages_pct = DEFAULT'
}

# So that a step does not meet the last step's closing connections.
wait_quiet() {
    local i connected
    for ((i = 0; i < 100; i++)); do
        connected="$("$@" -N -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                                 WHERE VARIABLE_NAME = 'THREADS_CONNECTED'")"
        ((connected <= 1)) && return 0
        sleep 0.1
    done
    say "still $connected connections on the server"
}
