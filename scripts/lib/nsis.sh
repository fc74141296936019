#!/usr/bin/env bash
# The per-user Windows setup program. Source this file; it defines one
# function and runs nothing.
#
#   nsis_make DIST VERSION COMPANY OUTPUT
#       packs DIST/Orvane Viewer (the program's folder) into the setup
#       program OUTPUT with makensis, from packaging/windows/OrvaneViewer.nsi;
#       its uninstaller removes exactly the files put there, by name.

_NSIS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

nsis_make() {
    local program="$1/Orvane Viewer" version="$2" company="$3" output="$4" list file
    list="$(mktemp "${TMPDIR:-/tmp}/orvane-nsis-files.XXXXXX")"
    {
        while IFS= read -r file; do
            # shellcheck disable=SC2016  # $INSTDIR is the installer's variable
            printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
        done < <(cd "$program" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
        while IFS= read -r file; do
            # shellcheck disable=SC2016
            printf 'RMDir "$INSTDIR\\%s"\n' "${file//\//\\}"
        done < <(cd "$program" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r)
    } >"$list"
    rm -f "$output"
    makensis -V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DCOMPANY=$company" "-DDIST=$program" \
        "-DFILES=$list" "-DICON=$_NSIS_ROOT/packaging/icons/orvane-viewer.ico" "-DOUTFILE=$output" \
        "$_NSIS_ROOT/packaging/windows/OrvaneViewer.nsi" || {
        rm -f "$list"
        return 1
    }
    rm -f "$list"
}
