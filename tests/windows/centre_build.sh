#!/usr/bin/env bash
# A centre's own Windows build, made as its IT makes it (scripts/windows
# --centre FILE): its directory server at another address than the default
# build's, its own accounts, passwords and databases, TLS required with the
# centre's CA in C:\ProgramData, and a code-signing certificate. Checked: the
# installers named after the centre and every file signed; the default
# build's passwords nowhere in the program and the centre's in it; installed
# silently in a fresh wine prefix, it signs in through the centre's directory
# over TLS (the counselling account takes no other), its session on the
# counselling server is the centre's account, and it ends on a close request;
# with another CA in that file it refuses to sign in (the directory account
# would take a connection in the clear: nothing falls back to one).
#
#   centre_build.sh STATEDIR WORKDIR
#     STATEDIR  where the test servers run (scripts/test's run folder); the
#               centre's databases and accounts are made on the counselling
#               server and dropped again at the end
#     WORKDIR   a folder of the test's own (made again)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
# shellcheck source=scripts/lib/servers.sh
source "$repo/scripts/lib/servers.sh"
# shellcheck source=scripts/lib/xvfb.sh
source "$repo/scripts/lib/xvfb.sh"
# shellcheck source=scripts/lib/wine.sh
source "$repo/scripts/lib/wine.sh"
# shellcheck source=scripts/lib/drive.sh
source "$repo/scripts/lib/drive.sh"
# shellcheck source=scripts/lib/release.sh
source "$repo/scripts/lib/release.sh"

(($# == 2)) || {
    echo "usage: $0 STATEDIR WORKDIR" >&2
    exit 2
}
statedir="$(realpath "$1")" work="$(realpath -m "$2")"
rm -rf "$work"
mkdir -p "$work"

centre=test-centre
# The centre's directory: a database of its own on the counselling test
# server, so at another address than the default build's directory server.
host="$ORVANE_COUNSELLING_ADDRESS"
directory_db=centre_directory calls_db=centre_calls
directory_user=centre_signin counselling_user=centre_counsellor
# Passwords with characters a C++ literal, CMake and the shell treat apart.
# shellcheck disable=SC2016  # a $ that is part of the password
directory_password='cd&1%"q\ 7' counselling_password='cc#2$x;9'

# --- The centre's servers ---------------------------------------------------

sql() { db_root counselling "$statedir" "$@"; }
tls_server() { db_stop_known counselling "$statedir" && db_start_known counselling "$statedir" "$@"; }
drop_centre() {
    sql <<SQL || true
DROP DATABASE IF EXISTS \`$directory_db\`;
DROP DATABASE IF EXISTS \`$calls_db\`;
DROP USER IF EXISTS '$directory_user'@'%';
DROP USER IF EXISTS '$counselling_user'@'%';
SQL
}
# shellcheck disable=SC2317  # run by the EXIT trap
finish() {
    local rc=$?
    drive_end
    [[ -z "${WINEPREFIX:-}" ]] || wine_stop
    xvfb_stop
    drop_centre
    ((!tls_on)) || tls_server >/dev/null || rc=1
    exit "$rc"
}
tls_on=0
trap finish EXIT

drop_centre
# The schema under the centre's database names, its accounts with
# db/grants/'s grants and nothing more, a manager, a counsellor and a call.
sed -e "s/\`veltdata\`/\`$calls_db\`/g" -e "s/\`velt\`/\`$directory_db\`/g" "$repo/db/schema.sql" | sql
{
    echo "CREATE USER '$directory_user'@'%' IDENTIFIED BY $(_sql_quote "$directory_password");"
    echo "CREATE USER '$counselling_user'@'%' IDENTIFIED BY $(_sql_quote "$counselling_password") REQUIRE SSL;"
    sed -e "s/@ACCOUNT@/'$directory_user'@'%'/g" -e "s/@DATABASE@/$directory_db/g" "$repo/db/grants/directory.sql"
    sed -e "s/@ACCOUNT@/'$counselling_user'@'%'/g" -e "s/@DATABASE@/$calls_db/g" "$repo/db/grants/counselling.sql"
    cat <<SQL
INSERT INTO \`$directory_db\`.manager (user, password, scode) VALUES ('centre1', 'centrepw', 'S9');
INSERT INTO \`$directory_db\`.server (scode, ip, company) VALUES ('S9', '$host', '시험센터');
INSERT INTO \`$calls_db\`.user2 (ucode, name, phone) VALUES ('K9', '한시험', '01099998888');
INSERT INTO \`$calls_db\`.result2 (Id, item) VALUES (1, '정보제공');
INSERT INTO \`$calls_db\`.admit (date, time, uCode, number, done, note)
    VALUES (CURDATE(), '09:30:00', 'K9', '0212345678', 0, '/센터 시험');
SQL
} | sql

# --- The centre's build -----------------------------------------------------

# The centre's CA and its server's certificate, and a CA of someone else's.
for ca in centre-ca other-ca; do
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -keyout "$work/$ca.key" -out "$work/$ca.pem" -subj "/CN=$ca" 2>/dev/null
done
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/server.key" \
    -out "$work/server.csr" -subj "/CN=$host" 2>/dev/null
openssl x509 -req -in "$work/server.csr" -CA "$work/centre-ca.pem" -CAkey "$work/centre-ca.key" -days 2 \
    -extfile <(echo "subjectAltName=IP:$host") -out "$work/server.pem" 2>/dev/null
ca_file='C:/ProgramData/Orvane Test/ca.pem'
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvane Test Centre" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat >"$work/centre.env" <<EOF
# A centre's file, as its IT writes it.
CENTRE=$centre
DIRECTORY_HOST=$host
DIRECTORY_DATABASE=$directory_db
DIRECTORY_USER=$directory_user
DIRECTORY_PASSWORD=$directory_password
COUNSELLING_USER=$counselling_user
COUNSELLING_PASSWORD=$counselling_password
COUNSELLING_DATABASE=$calls_db
COMPANY=Test Centre
TLS_REQUIRED=ON
TLS_CA_FILE=$ca_file
SIGN_CERT=$work/cert.pem
SIGN_KEY=$work/key.pem
EOF
"$repo/scripts/windows" --centre "$work/centre.env"

failed=0
verdict() {
    if [[ "$2" == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: expected $(printf '%q' "$3"), got $(printf '%q' "$2")" >&2
        failed=1
    fi
}

version="$(project_version)"
build="$repo/build/windows-centre-$centre"
program="$build/dist/Orvane Viewer"
setup="$build/OrvaneViewer-$centre-$version-setup.exe"
files=("$program/OrvaneViewer.exe" "$program/orvane-close-request.exe" "$program/libmariadb.dll"
    "$setup" "$build/OrvaneViewer-$centre-$version-x64.msi")
unsigned=""
for file in "${files[@]}"; do
    if [[ ! -f "$file" ]] ||
        ! osslsigncode verify -CAfile "$work/cert.pem" -in "$file" 2>&1 | grep -q '^Signature verification: ok'; then
        unsigned+=" $(basename "$file")"
    fi
done
verdict "the installers named after the centre, every file signed with its certificate" "$unsigned" ""
compiled="$(strings -a "$program/OrvaneViewer.exe")"
has() { grep -qF -e "$1" <<<"$compiled" && echo yes || echo no; }
verdict "the default build's passwords not in the centre's program" \
    "$(has "$ORVANE_DIRECTORY_PASSWORD") $(has "$ORVANE_COUNSELLING_PASSWORD")" "no no"
verdict "the centre's passwords in its program" "$(has "$directory_password") $(has "$counselling_password")" "yes yes"

# --- Installed and signed in under wine -------------------------------------

tls_on=1
tls_server --ssl-cert="$work/server.pem" --ssl-key="$work/server.key" >/dev/null
wine_session "$work/prefix"
wine_run "$setup" /S
"$WINESERVER" -w
installed="$(wine_user_folder localappdata)/Programs/Orvane Viewer"
settings_dir="$(wine_user_folder appdata)/Orvane Viewer"
ca_in_prefix="$WINEPREFIX/drive_c/${ca_file#C:/}"
mkdir -p "$(dirname "$ca_in_prefix")"
DRIVE_LOG="$work/program.log" DRIVE_WINE_TYPER="$repo/build/windows/build/bin/orvane-type-text.exe"

# sign_in CA NAME: the program started with CA's certificate in the centre's
# CA file and the sign-in filled in and confirmed; sets login (the sign-in
# dialog) and main (the main window, empty when none came).
sign_in() {
    cp "$work/$1.pem" "$ca_in_prefix"
    wine_run start /wait /d "$(wine_path "$settings_dir")" "$(wine_path "$installed/OrvaneViewer.exe")" \
        </dev/null >>"$work/program.log" 2>&1 &
    DRIVE_PID=$!
    login="$(wait_window "")"
    settle 0.5
    type_text centre1
    press Tab
    type_text centrepw
    press Tab Tab
    type_text 01099998888
    click "$login" "${login_ok[@]}"
    main=""
    local i
    for ((i = 0; i < 100; i++)); do
        program_windows | grep -qx "$login" || break
        sleep 0.1
    done
    if ! program_windows | grep -qx "$login"; then
        main="$(wait_window "$login")"
    fi
    settle 1
    import -window root "$work/$2.png" 2>/dev/null || true
}
centre_sessions() {
    sql -N -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER IN ('$directory_user', '$counselling_user')"
}

sign_in other-ca refused
verdict "another CA in the centre's CA file: refused, the sign-in dialog still open" \
    "$([[ -z "$main" ]] && echo refused)" refused
verdict "another CA: no session of the centre's accounts (nothing in the clear)" "$(centre_sessions)" 0
wine_stop
wait "$DRIVE_PID" || true

sign_in centre-ca signed-in
verdict "signed in over TLS through the centre's directory: the main window shown" \
    "$([[ -n "$main" ]] && echo yes)" yes
verdict "the program's session on the counselling server is the centre's account" \
    "$(sql -N -e "SELECT COUNT(*) > 0 FROM information_schema.PROCESSLIST
                  WHERE USER = '$counselling_user' AND DB = '$calls_db'")" 1

rc=0
wine_run "$program/orvane-close-request.exe" || rc=$?
verdict "the close request taken" "$rc" 0
rc=0
wait "$DRIVE_PID" || rc=$?
verdict "the program's exit code" "$rc" 0
exit "$failed"
