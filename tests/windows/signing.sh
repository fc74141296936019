#!/usr/bin/env bash
# Signing as a centre's build does it (scripts/lib/sign.sh), with a throwaway
# code-signing certificate: the two programs, the client library, the setup
# program and the MSI that scripts/windows made, each signed and its
# signature verified by osslsigncode against that certificate; the same files
# unsigned fail the check.
#
#   signing.sh WINDOWS_BUILD WORKDIR
#     WINDOWS_BUILD  build/windows: dist/ and the installers
#     WORKDIR        a folder of the test's own (made again)
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib/sign.sh
source "$here/../../scripts/lib/sign.sh"

(($# == 2)) || {
    echo "usage: $0 WINDOWS_BUILD WORKDIR" >&2
    exit 2
}
build="$(realpath "$1")" work="$(realpath -m "$2")"
rm -rf "$work"
mkdir -p "$work/unsigned" "$work/signed"
program="$build/dist/Orvane Viewer"
files=("$program/OrvaneViewer.exe" "$program/orvane-close-request.exe" "$program/libmariadb.dll")
files+=("$build"/OrvaneViewer-*-setup.exe "$build"/OrvaneViewer-*-x64.msi)
for file in "${files[@]}"; do
    [[ -f "$file" ]] || { echo "no $file: scripts/windows makes it" >&2; exit 1; }
    cp "$file" "$work/unsigned/"
    cp "$file" "$work/signed/"
done

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvane Test Centre" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
sign_files "$work/cert.pem" "$work/key.pem" "" "$work"/signed/*

failed=0
verified() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1 | grep -q '^Signature verification: ok'
}
for file in "$work"/signed/*; do
    if verified "$file"; then
        echo "ok: $(basename "$file") signed and verified"
    else
        echo "FAILED: $(basename "$file"): no signature that verifies" >&2
        failed=1
    fi
done
for file in "$work"/unsigned/*; do
    if verified "$file"; then
        echo "FAILED: $(basename "$file") verified unsigned" >&2
        failed=1
    fi
done
exit "$failed"
