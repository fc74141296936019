#!/usr/bin/env bash
# The machine-wide Windows package. Source this file; it defines one
# function and runs nothing.
#
#   msi_make DIST VERSION COMPANY OUTPUT
#       packs DIST/Orvane Viewer (the program's folder, with
#       DIST/orvane-viewer.ico beside it) into OUTPUT with Debian's wixl, from
#       packaging/windows/OrvaneViewer.wxs; the folder's files are listed as
#       components by wixl-heat. wixl finds the files by relative path, so it
#       runs in DIST.

_MSI_WXS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/packaging/windows/OrvaneViewer.wxs"

msi_make() {
    local dist="$1" version="$2" company="$3" output="$4" files
    files="$(mktemp "${TMPDIR:-/tmp}/orvane-msi-files.XXXXXX")"
    (cd "$dist" && find "Orvane Viewer" -type f | LC_ALL=C sort) |
        wixl-heat --prefix "Orvane Viewer/" --var var.Dist --component-group ProgramFiles \
            --directory-ref INSTALLDIR --win64 >"$files"
    rm -f "$output"
    (cd "$dist" && wixl -a x64 -D "Version=$version" -D "Company=$company" -D "Dist=Orvane Viewer" \
        -D Icon=orvane-viewer.ico -D Win64=yes -o "$output" "$_MSI_WXS" "$files") || {
        rm -f "$files"
        return 1
    }
    rm -f "$files"
}
