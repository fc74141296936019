#!/usr/bin/env bash
# Wine for the Windows program and its tests. Source this file; it defines
# functions and runs nothing.
#
#   wine_use PREFIX        export what wine needs to run in PREFIX: WINEPREFIX,
#                          and TMPDIR inside it, where wine 8 makes its
#                          server's socket folder (wine-XXXXXX), so that nothing
#                          is left in /tmp
#   wine_prefix_init       make the prefix (unless there) with a Korean font
#   wine_run ARGS...       wine64 ARGS... in that prefix
#   wine_stop              end every wine process of the prefix
#   wine_session PREFIX    wine_use PREFIX, an X server of its own (xvfb.sh,
#                          sourced by the caller) and the prefix made; wine
#                          and the X server end when the script exits
#   wine_path UNIXPATH     the Windows form of a path (Z:\...)
#   wine_windows_version V the Windows the prefix claims: win7, win10 (made
#                          with win10)
#   wine_dpi DPI           the display's DPI Windows reports (96 is 100 %,
#                          144 is 150 %), as its display settings set it
#   wine_user_folder NAME  the Unix path of a folder of the prefix's user:
#                          appdata, localappdata, startmenu, desktop
#
# The prefix is a Windows without Korean fonts: NanumGothic (Debian's
# fonts-nanum) is copied into its Fonts folder and registered there, as a
# Windows font installer does; the program's font list names it after
# "Malgun Gothic". Windows' dialog and message fonts ("MS Shell Dlg",
# Tahoma), which wine lacks, are NanumGothic too (wine's font replacements):
# without them Qt's default font, and the list's header, which asks for
# Tahoma, come out in the first face wine lists, a serif one. Qt's messages
# go to stderr (QT_FORCE_STDERR_LOGGING, set in the prefix's environment).

set -euo pipefail

# Debian puts no wine64 on the path.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
_WINE_FONT=/usr/share/fonts/truetype/nanum/NanumGothic.ttf

wine_use() {
    export WINEPREFIX="$1"
    # No Mono or Gecko offered on the first start, no menu entries in $HOME.
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    export TMPDIR="$WINEPREFIX/tmp"
    mkdir -p "$TMPDIR"
}

wine_run() { "$WINE" "$@"; }

wine_stop() { "$WINESERVER" -k 2>/dev/null || true; }

# shellcheck disable=SC2317  # run by the EXIT trap
_wine_session_end() {
    wine_stop
    xvfb_stop
}

wine_session() {
    wine_use "$1"
    trap _wine_session_end EXIT
    xvfb_start 1024x768x24 "$TMPDIR/xvfb.log"
    wine_prefix_init
}

wine_path() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# wine_windows_version win7|win10: the Windows version the prefix claims.
wine_windows_version() {
    "$WINE" reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null
    "$WINESERVER" -w
}

wine_dpi() {
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
    "$WINE" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
    "$WINESERVER" -w
}

wine_prefix_init() {
    local fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
    local face
    [[ -f "$WINEPREFIX/system.reg" ]] && return 0
    "$WINE" wineboot --init
    "$WINESERVER" -w
    cp "$_WINE_FONT" "$WINEPREFIX/drive_c/windows/Fonts/NanumGothic.ttf"
    "$WINE" reg add "$fonts_key" /v 'NanumGothic (TrueType)' /d NanumGothic.ttf /f >/dev/null
    for face in 'MS Shell Dlg' 'MS Shell Dlg 2' Tahoma; do
        "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d NanumGothic /f >/dev/null
    done
    # The Windows the program is made for (Qt 6.4: 10, version 1809 or later);
    # a new prefix claims Windows 7.
    wine_windows_version win10
    # Qt writes its messages (and QtTest its report) to the Windows debug log
    # unless told otherwise; wine passes no QT_ variable from Linux.
    "$WINE" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null
    "$WINESERVER" -w
}

# wine_machine_folder programfiles|startmenu: the prefix's folder shared by
# every account (64-bit programs, the all-users Start menu).
wine_machine_folder() {
    case "$1" in
    programfiles) printf '%s' "$WINEPREFIX/drive_c/Program Files" ;;
    startmenu) printf '%s' "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" ;;
    *) return 2 ;;
    esac
}

wine_user_folder() {
    local user="${USER:-$(id -un)}" base
    base="$WINEPREFIX/drive_c/users/$user"
    case "$1" in
    appdata) printf '%s' "$base/AppData/Roaming" ;;
    localappdata) printf '%s' "$base/AppData/Local" ;;
    startmenu) printf '%s' "$base/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" ;;
    desktop) printf '%s' "$base/Desktop" ;;
    *) return 2 ;;
    esac
}
