#!/usr/bin/env bash
# The machine-wide package's upgrades under wine, in a prefix of its own, as
# a centre's IT runs them silently: an older version replaced by this one,
# this one reinstalled over itself, and the older one refused over it. After
# each, one "Orvane Viewer" under the installed programs, of the version
# expected, and the program's files in place.
#
#   msi_upgrade.sh DIST VERSION WORKDIR
#     DIST     build/windows/dist (scripts/windows makes it)
#     VERSION  this version
#     WORKDIR  a folder of the test's own (made again)
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib/wine.sh
source "$here/../../scripts/lib/wine.sh"
# shellcheck source=scripts/lib/xvfb.sh
source "$here/../../scripts/lib/xvfb.sh"
# shellcheck source=scripts/lib/msi.sh
source "$here/../../scripts/lib/msi.sh"

(($# == 3)) || {
    echo "usage: $0 DIST VERSION WORKDIR" >&2
    exit 2
}
dist="$(realpath "$1")" version="$2" work="$(realpath -m "$3")"
older=0.9.0
rm -rf "$work"
mkdir -p "$work"
msi_make "$dist" "$older" Orvane "$work/older.msi"
msi_make "$dist" "$version" Orvane "$work/this.msi"

wine_session "$work/prefix"

failed=0
# installed: the versions of every "Orvane Viewer" under the installed programs.
installed() {
    wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { name = ""; shown = "" }
             /DisplayName[ \t]+REG_SZ[ \t]+Orvane Viewer$/ { name = 1 }
             /DisplayVersion[ \t]+REG_SZ/ { shown = $NF }
             name && shown { print shown; name = ""; shown = "" }' | sort | paste -sd ' '
}
# step WHAT PACKAGE EXIT VERSIONS: installs PACKAGE silently and checks its
# exit code (0, or "fails") and what is installed after it.
step() {
    local what="$1" package="$2" expected_exit="$3" expected="$4" rc=0 now
    wine_run msiexec /i "$(wine_path "$package")" /qn >/dev/null 2>&1 || rc=$?
    "$WINESERVER" -w
    now="$(installed)"
    if [[ "$expected_exit" == fails ]] && ((rc == 0)) || [[ "$expected_exit" == 0 ]] && ((rc != 0)); then
        echo "FAILED: $what: msiexec exited with $rc" >&2
        failed=1
    fi
    if [[ "$now" != "$expected" ]]; then
        echo "FAILED: $what: installed \"$now\", expected \"$expected\"" >&2
        failed=1
    fi
    if [[ ! -f "$(wine_machine_folder programfiles)/Orvane Viewer/OrvaneViewer.exe" ]]; then
        echo "FAILED: $what: no OrvaneViewer.exe in Program Files" >&2
        failed=1
    fi
    ((failed)) || echo "ok: $what: installed $now"
}
step "the older version" "$work/older.msi" 0 "$older"
step "this version over the older" "$work/this.msi" 0 "$version"
step "this version again" "$work/this.msi" 0 "$version"
step "the older version over this one" "$work/older.msi" fails "$version"
exit "$failed"
