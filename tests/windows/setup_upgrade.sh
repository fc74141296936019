#!/usr/bin/env bash
# The per-user setup program over an older build and over itself, under wine
# in a prefix of its own, silent as a person's second install is: after
# each, one "Orvane Viewer" under the account's installed programs, of the
# version expected, the program's files in place, and the settings file a
# sign-in wrote left as it was.
#
#   setup_upgrade.sh DIST VERSION WORKDIR
#     DIST     build/windows/dist (scripts/windows makes it)
#     VERSION  this version
#     WORKDIR  a folder of the test's own (made again)
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=scripts/lib/wine.sh
source "$here/../../scripts/lib/wine.sh"
# shellcheck source=scripts/lib/xvfb.sh
source "$here/../../scripts/lib/xvfb.sh"
# shellcheck source=scripts/lib/nsis.sh
source "$here/../../scripts/lib/nsis.sh"

(($# == 3)) || {
    echo "usage: $0 DIST VERSION WORKDIR" >&2
    exit 2
}
dist="$(realpath "$1")" version="$2" work="$(realpath -m "$3")"
older=0.9.0
rm -rf "$work"
mkdir -p "$work"
nsis_make "$dist" "$older" Orvane "$work/older-setup.exe" >/dev/null
nsis_make "$dist" "$version" Orvane "$work/this-setup.exe" >/dev/null

wine_session "$work/prefix"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneViewer'
settings="$(wine_user_folder appdata)/Orvane Viewer/OrvaneViewer.ini"
program="$(wine_user_folder localappdata)/Programs/Orvane Viewer/OrvaneViewer.exe"
failed=0
# step WHAT SETUP VERSION: installs SETUP silently and checks what is there.
step() {
    local what="$1" setup="$2" expected="$3" rc=0 shown
    wine_run "$setup" /S || rc=$?
    "$WINESERVER" -w
    shown="$(wine_run reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *DisplayVersion *REG_SZ *//p')"
    local problems=()
    ((rc == 0)) || problems+=("exit code $rc")
    [[ "$shown" == "$expected" ]] || problems+=("installed \"$shown\", expected \"$expected\"")
    [[ -f "$program" ]] || problems+=("no OrvaneViewer.exe")
    if [[ -f "$work/settings.written" ]] && ! cmp -s "$settings" "$work/settings.written"; then
        problems+=("the settings file changed")
    fi
    if ((${#problems[@]} > 0)); then
        echo "FAILED: $what: ${problems[*]}" >&2
        failed=1
    else
        echo "ok: $what: installed $shown"
    fi
}
step "the older build" "$work/older-setup.exe" "$older"
# As a sign-in with the box ticked leaves it.
printf '[login]\r\nsave=1\r\nuser=kim1\r\npassword=pass\r\nphone=01012345678\r\n' >"$work/settings.written"
cp "$work/settings.written" "$settings"
step "this build over the older" "$work/this-setup.exe" "$version"
step "this build over itself" "$work/this-setup.exe" "$version"
[[ -f "$settings" ]] || { echo "FAILED: the settings file is gone" >&2; failed=1; }
exit "$failed"
