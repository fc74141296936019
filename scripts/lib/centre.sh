#!/usr/bin/env bash
# A centre's build settings, from its file, for scripts/windows and
# scripts/package. Source this file; it defines one function and runs nothing.
#
#   centre_read FILE
#       reads FILE's KEY=value lines (# starts a comment; CR LF ends are
#       taken): CENTRE (the centre's name: letters, digits, -), and any of
#       DIRECTORY_HOST, TLS_REQUIRED, TLS_CA_FILE, COMPANY (the CMake
#       settings ORVANE_...), the centre's own accounts and databases
#       DIRECTORY_USER, DIRECTORY_PASSWORD, DIRECTORY_DATABASE,
#       COUNSELLING_USER, COUNSELLING_PASSWORD, COUNSELLING_DATABASE (the
#       CMake settings ORVANE_CENTRE_...; the value is everything after the
#       first =, taken as it is: printable ASCII, no blank at either end),
#       SIGN_CERT, SIGN_KEY, SIGN_TIMESTAMP. Sets
#       CENTRE_NAME, CENTRE_SETTINGS (the -D settings, an array),
#       CENTRE_SIGN_CERT, CENTRE_SIGN_KEY and CENTRE_SIGN_TIMESTAMP; says
#       what is wrong and exits with 2 on a line it does not take.

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

# The CENTRE_ variables are read by the sourcing script.
# shellcheck disable=SC2034
centre_read() {
    local line key value number=0
    CENTRE_NAME="" CENTRE_SETTINGS=() CENTRE_SIGN_CERT="" CENTRE_SIGN_KEY="" CENTRE_SIGN_TIMESTAMP=""
    [[ -f "$1" ]] || { say "--centre: no file $1"; exit 2; }
    while IFS= read -r line || [[ -n "$line" ]]; do
        number=$((number + 1))
        line="${line%$'\r'}"
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        if [[ ! "$line" =~ ^([A-Z_]+)=(.*)$ ]]; then
            say "$1:$number: not KEY=value: $line"
            exit 2
        fi
        key="${BASH_REMATCH[1]}" value="${BASH_REMATCH[2]}"
        case "$key" in
        CENTRE)
            if [[ ! "$value" =~ ^[A-Za-z0-9-]+$ ]]; then
                say "$1:$number: CENTRE may hold letters, digits and - only"
                exit 2
            fi
            CENTRE_NAME="$value"
            ;;
        DIRECTORY_HOST | TLS_REQUIRED | TLS_CA_FILE | COMPANY) CENTRE_SETTINGS+=("-DORVANE_$key=$value") ;;
        DIRECTORY_USER | DIRECTORY_PASSWORD | DIRECTORY_DATABASE | COUNSELLING_USER | COUNSELLING_PASSWORD | COUNSELLING_DATABASE)
            # Compiled in byte for byte as the program sends them: printable
            # ASCII (the program reads them as Latin-1), and no blank at
            # either end (CMake drops one given on its command line).
            if [[ ! "$value" =~ ^[!-~]([\ -~]*[!-~])?$ ]]; then
                say "$1:$number: $key must be printable ASCII without blanks at either end"
                exit 2
            fi
            CENTRE_SETTINGS+=("-DORVANE_CENTRE_$key=$value")
            ;;
        SIGN_CERT) CENTRE_SIGN_CERT="$value" ;;
        SIGN_KEY) CENTRE_SIGN_KEY="$value" ;;
        SIGN_TIMESTAMP) CENTRE_SIGN_TIMESTAMP="$value" ;;
        *)
            say "$1:$number: unknown key $key"
            exit 2
            ;;
        esac
    done <"$1"
    [[ -n "$CENTRE_NAME" ]] || { say "$1 names no CENTRE"; exit 2; }
}
