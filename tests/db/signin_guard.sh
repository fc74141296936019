#!/usr/bin/env bash
# The sign-in guard (db/signin-guard.sql) on the running test directory
# server: through it the program's account finds each manager with the
# program's own sign-in statement, exactly as it does without the guard, and
# lists no password any other way.
#
#   tests/db/signin_guard.sh STATEDIR
#
# STATEDIR is the folder the test servers run in (scripts/lib/servers.sh, e.g.
# $state after servers_up). The test makes a guard database, an account, a
# few managers and their servers of its own, and drops them when it ends.
# It first runs every statement as the account with the grants it has today
# (db/grants/directory.sql) on the directory database, then installs the guard
# for the account and runs them again on the guard database: the sign-ins
# must find what they found before, the leaking statements must leak before
# and not after.
#
# Prints one "ok: ..." or "FAILED: ..." line a check; exits 1 when a check
# failed, 2 when it could not set up.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 STATEDIR" >&2
    exit 2
fi
statedir="$1"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/servers.sh
source "$repo/scripts/lib/servers.sh"

# Every string here is bytes: the managers' text is EUC-KR (code page 949),
# as the program sends it.
export LC_ALL=C

if ! db_running directory "$statedir"; then
    say "no directory server runs in $statedir"
    exit 2
fi

directory="$ORVANE_DIRECTORY_DATABASE"
guard="orvane_guard_$$"
account_name="orvane_guard_$$"
account="'$account_name'@'%'"
account_password='gU&rd%2271'
definer="'${guard}_definer'@'localhost'"
scode_a="guard$$a"
scode_b="guard$$b"
# The session the program sets up (src/core/data/Connection.cpp).
program_mode='STRICT_TRANS_TABLES,STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'

root() {
    db_root directory "$statedir" --default-character-set=euckr -B -N -r "$@"
}

cleanup() {
    root -e "DROP DATABASE IF EXISTS \`$guard\`;
             DROP USER IF EXISTS $account, $definer;
             DELETE FROM \`$directory\`.\`manager\` WHERE scode IN ('$scode_a', '$scode_b');
             DELETE FROM \`$directory\`.\`server\` WHERE scode IN ('$scode_a', '$scode_b');" ||
        say "could not drop the test's guard database, accounts or managers"
}
trap cleanup EXIT

# UTF-8 text of this file as EUC-KR.
kr() {
    printf '%s' "$1" | iconv -f UTF-8 -t EUC-KR
}

# What mysql_real_escape_string makes of TEXT (bash strings hold no NUL).
escape() {
    local s="$1"
    s="${s//\\/\\\\}"
    s="${s//\'/\\\'}"
    s="${s//\"/\\\"}"
    s="${s//$'\n'/\\n}"
    s="${s//$'\r'/\\r}"
    s="${s//$'\x1a'/\\Z}"
    printf '%s' "$s"
}

# The program's sign-in statement (src/core/data/Statements.cpp, managerLookup).
signin_sql() {
    printf "SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S ON S.scode=M.scode WHERE user='%s' AND password='%s';" \
        "$(escape "$1")" "$(escape "$2")"
}

# as_account DATABASE SQL: SQL as the program's account, over TCP as the
# program connects, with the program's session; prints the rows, warnings
# and errors.
as_account() {
    mariadb --no-defaults --protocol=TCP -h "$ORVANE_DIRECTORY_ADDRESS" -P "$ORVANE_DB_PORT" \
        -u "$account_name" --password="$account_password" --default-character-set=euckr \
        -B -N -r --show-warnings "$1" -e "SET SESSION sql_mode='$program_mode'; $2" 2>&1 || true
}

failures=0
ok() { printf 'ok: %s\n' "$*"; }
failed() {
    printf 'FAILED: %s\n' "$*"
    failures=$((failures + 1))
}
# Bytes made visible for a message.
show() { printf '%s' "$1" | cat -v | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\\n/g'; }

# --- The managers -----------------------------------------------------------

declare -A id pw server_of
add_manager() { id[$1]="$2" pw[$1]="$3" server_of[$1]="$4"; }
add_manager plain "kang" "Secret1" a
add_manager hangul "$(kr 김상담)" "$(kr 상담)2024" b
# 똠 (code page 949 0x8C63) is not in EUC-KR; the program sends it as is.
add_manager cp949 $'\x8c\x63'"$(kr 방)" "ddom949" a
# The \0 is a backslash and a zero: escaped \\0, which must not be read as NUL.
add_manager quote "o'neil" "it's\\0\"5%" b
add_manager under "lee_b" "a_c" a
add_manager control "ctl" $'tab\tnl\ncr\rz\x1a.' b

declare -A server_row
server_row[a]="10.9.0.1"$'\t'"$scode_a"$'\t'"Guard A"
server_row[b]="10.9.0.2"$'\t'"$scode_b"$'\t'"$(kr '상담 센터')"

setup_sql="SET SESSION sql_mode='$program_mode';
INSERT INTO \`$directory\`.\`server\` (scode, ip, company) VALUES
    ('$scode_a', '10.9.0.1', 'Guard A'), ('$scode_b', '10.9.0.2', '$(kr '상담 센터')');"
for key in "${!id[@]}"; do
    scode="$scode_a"
    [[ "${server_of[$key]}" == b ]] && scode="$scode_b"
    setup_sql+="
INSERT INTO \`$directory\`.\`manager\` (user, password, scode)
    VALUES ('$(escape "${id[$key]}")', '$(escape "${pw[$key]}")', '$scode');"
done
grants_today="$(sed -e "s/@ACCOUNT@/$account/g" -e "s/@DATABASE@/$directory/g" "$repo/db/grants/directory.sql")"
if ! root -e "DROP DATABASE IF EXISTS \`$guard\`;
              DROP USER IF EXISTS $account, $definer;
              CREATE USER $account IDENTIFIED BY '$account_password';
              $grants_today
              $setup_sql"; then
    say "could not set up the test's account and managers"
    exit 2
fi

# --- The table of sign-ins --------------------------------------------------
#
# label, id, password typed, the manager found (or "none"). Ids and passwords
# compare with euckr_korean_ci, without the guard as with it: Latin letters in
# either case, trailing spaces ignored.

labels=() case_id=() case_pw=() case_expect=()
signin_case() {
    labels+=("$1") case_id+=("$2") case_pw+=("$3") case_expect+=("$4")
}
signin_case "plain id, right password" "${id[plain]}" "${pw[plain]}" plain
signin_case "plain id, password in another case" "${id[plain]}" "secret1" plain
signin_case "plain id in another case" "KANG" "${pw[plain]}" plain
signin_case "plain id, password with a trailing space" "${id[plain]}" "${pw[plain]} " plain
signin_case "plain id, password cut short" "${id[plain]}" "Secret" none
signin_case "plain id, password with one more letter" "${id[plain]}" "Secret12" none
signin_case "plain id, another manager's password" "${id[plain]}" "${pw[quote]}" none
signin_case "Hangul id, right password" "${id[hangul]}" "${pw[hangul]}" hangul
signin_case "Hangul id, wrong password" "${id[hangul]}" "$(kr 상담)2025" none
signin_case "code page 949 id, right password" "${id[cp949]}" "${pw[cp949]}" cp949
signin_case "code page 949 id with another second letter" $'\x8c\x63'"$(kr 밤)" "${pw[cp949]}" none
signin_case "password with ' \\ \" %, right" "${id[quote]}" "${pw[quote]}" quote
signin_case "password with ' \\ \" %, % for the last letters" "${id[quote]}" "it's\\0%" none
signin_case "password with ' \\ \" %, \\\\ for \\" "${id[quote]}" "it's\\\\0\"5%" none
signin_case "id and password with _, right" "${id[under]}" "${pw[under]}" under
signin_case "id and password with _, _ matched by another letter" "${id[under]}" "abc" none
signin_case "id with _ matched by another letter" "leeXb" "${pw[under]}" none
signin_case "password with tab, newline, CR and Ctrl-Z, right" "${id[control]}" "${pw[control]}" control
signin_case "password with newline, written as \\n" "${id[control]}" $'tab\tnl\\ncr\rz\x1a.' none
signin_case "empty id and password" "" "" none

expected_row() {
    if [[ "$1" == none ]]; then
        printf ''
    else
        printf '%s' "${server_row[${server_of[$1]}]}"
    fi
}

# --- Statements that must not show a password ---------------------------------

# A statement with a pair in a string: the guard alone decides what it shows.
pair_sql() {
    printf "SELECT user,password FROM manager WHERE \"user='%s' AND password='%s'\" IS NOT NULL" \
        "$(escape "$1")" "$(escape "$2")"
}

leaks=(
    "SELECT * FROM manager"
    "SELECT user,password FROM manager"
    "SELECT M.user,M.password,S.company FROM server S LEFT OUTER JOIN manager M ON M.scode=S.scode OR 1=1"
    "SELECT ip,M.scode,company,user,password FROM manager M LEFT OUTER JOIN server S ON S.scode=M.scode WHERE user='kang' AND password='x' OR 1=1"
    # A known id and a wrong password, and a condition that puts the password
    # into a warning should it be tested on that manager's row.
    "SELECT * FROM manager WHERE CAST(password AS SIGNED)=1 AND \"user='kang' AND password='x'\" IS NOT NULL"
    # Many guesses in one statement: only the first counts.
    "SELECT user,password FROM manager WHERE \"user='kang' AND password='x' user='kang' AND password='Secret1'\" IS NOT NULL"
    "SELECT user,password FROM \`$directory\`.manager"
    "SELECT * FROM \`$directory\`.manager WHERE user='kang'"
)

# shows_password TEXT: true if TEXT holds any manager's password.
shows_password() {
    local key
    for key in "${!pw[@]}"; do
        [[ "$1" == *"${pw[$key]}"* ]] && return 0
    done
    return 1
}

# --- Without the guard ------------------------------------------------------

declare -a today_row
for i in "${!labels[@]}"; do
    today_row[i]="$(as_account "$directory" "$(signin_sql "${case_id[i]}" "${case_pw[i]}")")"
done
declare -a leaked_today
for i in "${!leaks[@]}"; do
    leaked_today[i]=no
    if shows_password "$(as_account "$directory" "${leaks[i]}")"; then
        leaked_today[i]=yes
    fi
done

# --- With the guard ---------------------------------------------------------

apply_guard() {
    sed -e "s/@ACCOUNT@/$account/g" -e "s/@DIRECTORY@/$directory/g" -e "s/@GUARD@/$guard/g" \
        "$repo/db/signin-guard.sql" | root >/dev/null
}
# Twice: running it again must do no harm.
if apply_guard && apply_guard; then
    ok "db/signin-guard.sql applied twice"
else
    failed "db/signin-guard.sql did not apply"
    exit 1
fi

for i in "${!labels[@]}"; do
    label="${labels[i]}" expect="${case_expect[i]}"
    want="$(expected_row "$expect")"
    got="$(as_account "$guard" "$(signin_sql "${case_id[i]}" "${case_pw[i]}")")"
    if [[ "$expect" == none ]]; then
        want_pair=""
    else
        want_pair="${id[$expect]}"$'\t'"${pw[$expect]}"
    fi
    got_pair="$(as_account "$guard" "$(pair_sql "${case_id[i]}" "${case_pw[i]}")")"
    if [[ "${today_row[i]}" != "$want" ]]; then
        failed "$label: without the guard the sign-in gives [$(show "${today_row[i]}")], the table expects [$(show "$want")]"
    elif [[ "$got" != "$want" ]]; then
        failed "$label: the sign-in gives [$(show "$got")] through the guard, [$(show "$want")] without it"
    elif [[ "$got_pair" != "$want_pair" ]]; then
        failed "$label: the pair in a string shows [$(show "$got_pair")], expected [$(show "$want_pair")]"
    else
        if [[ "$expect" == none ]]; then
            ok "$label: the sign-in finds nothing, as without the guard, and the pair alone shows nothing"
        else
            ok "$label: the sign-in finds manager $expect, as without the guard, and the pair alone shows it"
        fi
    fi
done

for i in "${!leaks[@]}"; do
    sql="${leaks[i]}"
    got="$(as_account "$guard" "$sql")"
    if [[ "${leaked_today[i]}" != yes ]]; then
        failed "$sql: shows no password even without the guard, so it proves nothing"
    elif shows_password "$got"; then
        failed "$sql: shows a password through the guard: [$(show "$got")]"
    else
        ok "$sql: shows a password without the guard, none with it"
    fi
done

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
