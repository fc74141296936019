#!/usr/bin/env bash
# Authenticode signatures for the Windows program, with Debian's osslsigncode.
# Source this file; it defines one function and runs nothing.
#
#   sign_files CERT KEY TIMESTAMP FILE...
#       signs each FILE (an exe, a DLL, the setup program, the MSI) in place
#       with the certificate CERT (PEM, the chain after it) and its key KEY
#       (PEM; a passphrase in ORVANE_SIGN_PASSWORD); TIMESTAMP: a time-stamp
#       server's URL, or empty for none (a signature without one is valid
#       only while the certificate is).

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

sign_files() {
    local cert="$1" key="$2" timestamp="$3" file options=()
    shift 3
    options=(-certs "$cert" -key "$key" -n "Orvane Viewer" -h sha256)
    # The passphrase through a pipe, not on the command line.
    [[ -z "${ORVANE_SIGN_PASSWORD:-}" ]] || options+=(-readpass /dev/stdin)
    [[ -z "$timestamp" ]] || options+=(-ts "$timestamp")
    for file in "$@"; do
        rm -f "$file.signed"
        printf %s "${ORVANE_SIGN_PASSWORD:-}" |
            osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >/dev/null || {
            say "Could not sign $file"
            rm -f "$file.signed"
            return 1
        }
        mv "$file.signed" "$file"
    done
}
