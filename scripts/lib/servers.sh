#!/usr/bin/env bash
# The two database servers: their settings and throwaway MariaDB instances of
# them. Source this file; it reads config/servers.env, defines functions and
# runs nothing else.
#
#   read_env_file FILE                               set ORVANE_* variables from
#                                                    FILE's KEY=value lines
#   require_settings KEY...                          fail when one is unset
#   db_start NAME ADDRESS STATEDIR PASSWORD DATABASE start a throwaway MariaDB
#   db_stop  NAME STATEDIR                           stop it (idempotent)
#   db_running NAME STATEDIR                         true while it runs
#   db_start_known / db_stop_known NAME STATEDIR     the same for "directory"
#                                                    and "counselling"
#   db_socket NAME STATEDIR                          its unix socket path
#   db_root NAME STATEDIR [MARIADB ARGS...]          the mariadb client as root
#                                                    over that socket, UTF-8
#   db_account ADDRESS PASSWORD [MARIADB ARGS...]    the mariadb client as the
#                                                    program's account over TCP
#   db_fixture ADDRESS [MARIADB ARGS...]             the same as the tests'
#                                                    fixture account
#   with_addresses < FILE                            FILE with @ORVANE_KEY@ put
#                                                    in for the settings below
#
# Settings, from config/servers.env: ORVANE_DB_PORT, ORVANE_DB_USER, for the
# directory and the counselling server ORVANE_<SERVER>_ADDRESS, _PASSWORD and
# _DATABASE, ORVANE_FIXTURE_USER and _PASSWORD, and ORVANE_UNREACHABLE_ADDRESS.
#
# Layout of one server below STATEDIR:
#   STATEDIR/NAME/data/           the data folder
#   STATEDIR/NAME/mariadbd.sock   unix socket (root, no password)
#   STATEDIR/NAME/mariadbd.pid    pid file
#   STATEDIR/NAME/error.log       server log
#   STATEDIR/NAME/install.log     log of the first initialisation
#   STATEDIR/NAME/initialised     present once the account and schema exist

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# read_env_file FILE: for every KEY=value line of FILE sets the shell variable
# KEY to value. Blank lines and lines starting with # are skipped. The value is
# the rest of the line after the first "=", taken literally: no quotes, no
# expansion, so the & and % of a password need nothing. Only ORVANE_* keys are
# accepted, so the file cannot change PATH or the like.
read_env_file() {
    local file="$1" line key n=0
    if [[ ! -r "$file" ]]; then
        say "cannot read $file"
        return 1
    fi
    while IFS= read -r line || [[ -n "$line" ]]; do
        n=$((n + 1))
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        key="${line%%=*}"
        if [[ "$line" != *=* || ! "$key" =~ ^ORVANE_[A-Z0-9_]+$ ]]; then
            say "$file:$n: not an ORVANE_KEY=value line"
            return 1
        fi
        printf -v "$key" '%s' "${line#*=}"
    done <"$file"
}

# require_settings KEY...: fails, naming it, when config/servers.env left a
# KEY unset.
require_settings() {
    local key
    for key in "$@"; do
        if [[ -z "${!key:-}" ]]; then
            say "$ORVANE_ROOT/config/servers.env does not set $key"
            return 1
        fi
    done
}

read_env_file "$ORVANE_ROOT/config/servers.env" || return 1
require_settings ORVANE_DB_PORT ORVANE_DB_USER \
    ORVANE_DIRECTORY_ADDRESS ORVANE_DIRECTORY_PASSWORD ORVANE_DIRECTORY_DATABASE \
    ORVANE_COUNSELLING_ADDRESS ORVANE_COUNSELLING_PASSWORD ORVANE_COUNSELLING_DATABASE \
    ORVANE_UNREACHABLE_ADDRESS ORVANE_FIXTURE_USER ORVANE_FIXTURE_PASSWORD || return 1

_db_dir() { printf '%s/%s' "$2" "$1"; }

# The system user a server started by root runs as. The test servers run as
# root; the cluster's nodes as mysql (their state transfer needs it), which
# scripts/lib/cluster.sh sets for the length of its calls.
_DB_OS_USER=root
# How long a start waits for the server to answer on its socket.
_DB_START_SECONDS=30

# Copies stdin to stdout with every @ORVANE_KEY@ of an address setting put in,
# so that seeds name the servers config/servers.env defines.
with_addresses() {
    sed -e "s/@ORVANE_DIRECTORY_ADDRESS@/$ORVANE_DIRECTORY_ADDRESS/g" \
        -e "s/@ORVANE_COUNSELLING_ADDRESS@/$ORVANE_COUNSELLING_ADDRESS/g" \
        -e "s/@ORVANE_UNREACHABLE_ADDRESS@/$ORVANE_UNREACHABLE_ADDRESS/g"
}

# The server binary: Debian puts it in /usr/sbin, which is not on a normal
# user's PATH.
_mariadbd() {
    local found
    found="$(PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" command -v mariadbd || true)"
    printf '%s' "${found:-mariadbd}"
}

# The socket lies in the server's folder unless that path is too long for a
# unix socket (about 107 bytes); then a short name in /tmp derived from it.
db_socket() {
    local dir sock
    dir="$(_db_dir "$1" "$2")"
    sock="$dir/mariadbd.sock"
    if ((${#sock} > 100)); then
        sock="/tmp/orvane-$(printf '%s' "$dir" | md5sum | cut -c1-16).sock"
    fi
    printf '%s' "$sock"
}

# _live_pid PIDFILE ARG: prints the pid PIDFILE names if that process lives
# (not a zombie) and has ARG among its arguments, so that a stale pid file
# never names a process of someone else's; else nothing.
_live_pid() {
    local pidfile="$1" arg="$2" pid
    [[ -r "$pidfile" ]] || return 0
    pid="$(tr -dc '0-9' <"$pidfile" 2>/dev/null | head -c 10 || true)"
    [[ -n "$pid" ]] || return 0
    _pid_has_arg "$pid" "$arg" && printf '%s' "$pid"
    return 0
}

# True if PID is a live (not zombie) process with ARG among its arguments.
_pid_has_arg() {
    local pid="$1" arg="$2" state
    kill -0 "$pid" 2>/dev/null || return 1
    state="$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)"
    [[ -n "$state" && "$state" != Z ]] || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$arg"
}

# Prints the pid of the server NAME if it runs, else nothing.
_db_pid() {
    local dir
    dir="$(_db_dir "$1" "$2")"
    _live_pid "$dir/mariadbd.pid" "--datadir=$dir/data"
}

# True if PID is a live mariadbd serving the data folder in DIR.
_db_pid_is_ours() {
    _pid_has_arg "$1" "--datadir=$2/data"
}

db_running() {
    [[ -n "$(_db_pid "$1" "$2")" ]]
}

# db_root NAME STATEDIR [MARIADB ARGS...]: the mariadb client as root over the
# unix socket of server NAME, no password. Text goes both ways as UTF-8 (the
# seeds and the benchmark's data are UTF-8 files); the server converts it to
# and from the EUC-KR it stores.
db_root() {
    if (($# < 2)); then
        say "usage: db_root NAME STATEDIR [MARIADB ARGS...]"
        return 2
    fi
    local sock
    sock="$(db_socket "$1" "$2")"
    shift 2
    mariadb --no-defaults --socket="$sock" -uroot --default-character-set=utf8mb4 "$@"
}

# db_account ADDRESS PASSWORD [MARIADB ARGS...]: the mariadb client as the
# program's account, over TCP to ADDRESS on the servers' port, as the program
# reaches a server.
db_account() {
    local address="$1" password="$2"
    shift 2
    mariadb --no-defaults --protocol=TCP -h "$address" -P "$ORVANE_DB_PORT" -u "$ORVANE_DB_USER" \
        --password="$password" "$@"
}

db_fixture() {
    local address="$1"
    shift
    mariadb --no-defaults --protocol=TCP -h "$address" -P "$ORVANE_DB_PORT" -u "$ORVANE_FIXTURE_USER" \
        --password="$ORVANE_FIXTURE_PASSWORD" "$@"
}

# True when nothing takes connections on ADDRESS at the servers' port; else
# says so.
_db_port_free() {
    if _db_port_open "$1" "$ORVANE_DB_PORT"; then
        say "port $ORVANE_DB_PORT on $1 is already in use; stop the server there first"
        return 1
    fi
}

_db_port_open() {
    # true if something accepts TCP connections on ADDRESS:PORT
    # shellcheck disable=SC2016  # expanded by the inner bash
    timeout 2 bash -c 'exec 3<>"/dev/tcp/$1/$2"' _ "$1" "$2" 2>/dev/null
}

_sql_quote() {
    # single-quoted SQL string literal
    local s="${1//\\/\\\\}"
    s="${s//\'/\'\'}"
    printf "'%s'" "$s"
}

_db_server_args() {
    local name="$1" address="$2" dir="$3" sock="$4"
    local args=(
        --no-defaults
        --datadir="$dir/data"
        --socket="$sock"
        --pid-file="$dir/mariadbd.pid"
        --log-error="$dir/error.log"
        --port="$ORVANE_DB_PORT"
        --bind-address="$address"
        --character-set-server=euckr
        --collation-server=euckr_korean_ci
        --skip-name-resolve
        --skip-log-bin
        --performance-schema=OFF
        --innodb-buffer-pool-size=32M
        --innodb-log-file-size=16M
        --innodb-flush-log-at-trx-commit=0
        --key-buffer-size=4M
        --max-connections=200
    )
    if ((EUID == 0)); then
        args+=(--user="$_DB_OS_USER")
    fi
    printf '%s\n' "${args[@]}"
}

# Closes every file descriptor above 2 in the current (sub)shell, so the
# server does not hold pipes of whoever started it (ctest waits for those).
_close_extra_fds() {
    local fd
    for fd in /proc/"$BASHPID"/fd/*; do
        fd="${fd##*/}"
        if [[ "$fd" =~ ^[0-9]+$ ]] && ((fd > 2)); then
            eval "exec $fd>&-" 2>/dev/null || true
        fi
    done
}

_db_initialise() {
    local name="$1" dir="$2"
    local args=(
        --no-defaults
        --datadir="$dir/data"
        --auth-root-authentication-method=normal
        --skip-test-db
        --skip-name-resolve
        # Accounts by address only, so the machine's own name need not
        # resolve (a minimal system has no /etc/hosts).
        --force
        --innodb-log-file-size=16M
        --innodb-buffer-pool-size=32M
        --character-set-server=euckr
        --collation-server=euckr_korean_ci
    )
    if ((EUID == 0)); then
        args+=(--user="$_DB_OS_USER")
    fi
    rm -rf "$dir/data"
    mkdir -p "$dir/data"
    if ! mariadb-install-db "${args[@]}" >"$dir/install.log" 2>&1; then
        say "mariadb-install-db failed for the $name server; its output:"
        tail -n 40 "$dir/install.log" >&2 || true
        return 1
    fi
}

# _db_first_setup NAME STATEDIR PASSWORD DATABASE: on a freshly initialised
# server, the schema, the program's account with only what it needs for
# DATABASE (db/grants/: the directory's or a counselling server's) and the
# tests' fixture account with everything.
_db_first_setup() {
    local name="$1" statedir="$2" password="$3" database="$4" pw fixture_pw grants
    pw="$(_sql_quote "$password")"
    fixture_pw="$(_sql_quote "$ORVANE_FIXTURE_PASSWORD")"
    if [[ "$database" == "$ORVANE_DIRECTORY_DATABASE" ]]; then
        grants="$ORVANE_ROOT/db/grants/directory.sql"
    else
        grants="$ORVANE_ROOT/db/grants/counselling.sql"
    fi
    if ! db_root "$name" "$statedir" <"$ORVANE_ROOT/db/schema.sql"; then
        say "Loading db/schema.sql into the $name server failed"
        return 1
    fi
    {
        cat <<SQL
-- No anonymous accounts, and root only through the unix socket.
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
DELETE FROM mysql.proxies_priv WHERE Host <> 'localhost';
FLUSH PRIVILEGES;
CREATE USER '$ORVANE_DB_USER'@'%' IDENTIFIED BY $pw;
CREATE USER '$ORVANE_FIXTURE_USER'@'%' IDENTIFIED BY $fixture_pw;
GRANT ALL PRIVILEGES ON *.* TO '$ORVANE_FIXTURE_USER'@'%' WITH GRANT OPTION;
SQL
        sed -e "s/@ACCOUNT@/'$ORVANE_DB_USER'@'%'/g" -e "s/@DATABASE@/$database/g" "$grants"
    } | db_root "$name" "$statedir" || {
        say "Setting up the accounts of the $name server failed"
        return 1
    }
}

# _db_launch NAME ADDRESS STATEDIR SERVER_ARG...: starts the server NAME of
# STATEDIR with these arguments, detached, and waits (at most
# _DB_START_SECONDS) until root gets an answer on its socket. On failure it
# shows the end of the server's log, kills the server and returns 1.
_db_launch() {
    local name="$1" address="$2" statedir="$3"
    shift 3
    local dir sock logsize=0 i ok=0 pid newlog
    dir="$(_db_dir "$name" "$statedir")"
    sock="$(db_socket "$name" "$statedir")"
    if [[ -f "$dir/error.log" ]]; then
        logsize="$(stat -c %s "$dir/error.log")"
    fi
    rm -f "$sock"
    (
        _close_extra_fds
        exec setsid "$(_mariadbd)" "$@"
    ) </dev/null >>"$dir/error.log" 2>&1 &
    # Not a job of this shell: a server killed on purpose is no news.
    disown $!

    for ((i = 0; i < _DB_START_SECONDS * 10; i++)); do
        if [[ -S "$sock" ]] && db_root "$name" "$statedir" -e 'SELECT 1' >/dev/null 2>&1; then
            ok=1
            break
        fi
        if [[ -f "$dir/error.log" ]]; then
            newlog="$(tail -c +"$((logsize + 1))" "$dir/error.log" 2>/dev/null || true)"
            if grep -q '\[ERROR\] Aborting' <<<"$newlog"; then
                break
            fi
        fi
        sleep 0.1
    done
    if ((ok == 0)); then
        say "The $name server did not start on $address:$ORVANE_DB_PORT; end of $dir/error.log:"
        tail -c +"$((logsize + 1))" "$dir/error.log" 2>/dev/null | tail -n 30 >&2 || true
        pid="$(_db_pid "$name" "$statedir")"
        if [[ -n "$pid" ]]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        return 1
    fi
}

# db_start NAME ADDRESS STATEDIR PASSWORD DATABASE [MARIADBD OPTION...]
# The options are added to the server's own for this start only (a test that
# needs a server started with --autocommit=0, say).
db_start() {
    if (($# < 5)); then
        say "usage: db_start NAME ADDRESS STATEDIR PASSWORD DATABASE [MARIADBD OPTION...]"
        return 2
    fi
    local name="$1" address="$2" statedir="$3" password="$4" database="$5"
    shift 5
    local extra_args=("$@")
    local dir sock first=0
    mkdir -p "$statedir"
    statedir="$(cd "$statedir" && pwd)"
    dir="$(_db_dir "$name" "$statedir")"
    sock="$(db_socket "$name" "$statedir")"

    _db_port_free "$address" || return 1

    mkdir -p "$dir"
    if [[ ! -f "$dir/initialised" ]]; then
        first=1
        say "Initialising the $name server in $dir"
        _db_initialise "$name" "$dir" || return 1
    fi

    local server_args=()
    mapfile -t server_args < <(_db_server_args "$name" "$address" "$dir" "$sock")
    server_args+=("${extra_args[@]}")
    _db_launch "$name" "$address" "$statedir" "${server_args[@]}" || return 1

    if ((first)); then
        if ! _db_first_setup "$name" "$statedir" "$password" "$database"; then
            db_stop "$name" "$statedir" || true
            return 1
        fi
        touch "$dir/initialised"
    fi

    # The program reaches it over TCP with the account: check that works.
    if ! db_account "$address" "$password" "$database" -e 'SELECT 1' >/dev/null; then
        say "The $name server runs but $ORVANE_DB_USER cannot reach $database over $address:$ORVANE_DB_PORT"
        db_stop "$name" "$statedir" || true
        return 1
    fi
    say "The $name server runs on $address:$ORVANE_DB_PORT (socket $sock)"
}

# db_stop NAME STATEDIR
db_stop() {
    if (($# != 2)); then
        say "usage: db_stop NAME STATEDIR"
        return 2
    fi
    local name="$1" statedir="$2" dir pid i
    [[ -d "$statedir" ]] || return 0
    statedir="$(cd "$statedir" && pwd)"
    dir="$(_db_dir "$name" "$statedir")"
    pid="$(_db_pid "$name" "$statedir")"
    if [[ -z "$pid" ]]; then
        return 0
    fi
    kill -TERM "$pid" 2>/dev/null || true
    # A clean shutdown of a small server takes a second or two: wait up to 30 s.
    for ((i = 0; i < 300; i++)); do
        _db_pid_is_ours "$pid" "$dir" || break
        sleep 0.1
    done
    if _db_pid_is_ours "$pid" "$dir"; then
        say "The $name server (pid $pid) did not stop in 30 s; killing it"
        kill -KILL "$pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            _db_pid_is_ours "$pid" "$dir" || break
            sleep 0.1
        done
    fi
    rm -f "$dir/mariadbd.pid" "$(db_socket "$name" "$statedir")"
    say "The $name server has stopped"
}

_db_known() {
    # sets address, password and database for a known server NAME
    case "$1" in
    directory)
        address="$ORVANE_DIRECTORY_ADDRESS"
        password="$ORVANE_DIRECTORY_PASSWORD"
        database="$ORVANE_DIRECTORY_DATABASE"
        ;;
    counselling)
        address="$ORVANE_COUNSELLING_ADDRESS"
        password="$ORVANE_COUNSELLING_PASSWORD"
        database="$ORVANE_COUNSELLING_DATABASE"
        ;;
    *)
        say "unknown server '$1' (directory or counselling)"
        return 2
        ;;
    esac
}

# db_start_known NAME STATEDIR [MARIADBD OPTION...]: NAME is directory or counselling
db_start_known() {
    local address password database
    _db_known "$1" || return 2
    db_start "$1" "$address" "$2" "$password" "$database" "${@:3}"
}

db_stop_known() {
    local address password database
    _db_known "$1" || return 2
    db_stop "$1" "$2"
}
