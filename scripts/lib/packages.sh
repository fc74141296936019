#!/usr/bin/env bash
# The Debian packages and the locale the scripts need, in one place. Source
# this file; it defines functions and constants and runs nothing.
#
#   ensure_packages [--locale] LIST...
#       LIST names one of the lists below (build, server, demo, test, windows,
#       windows_qt, cluster, bench). As root: installs what is missing of them (without
#       recommended packages) and, with --locale, generates ko_KR.UTF-8. As
#       another user: prints in one message the commands that do all of it,
#       for su and for sudo, and exits 1.

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"
# shellcheck source-path=SCRIPTDIR source=locale.sh
source "$(dirname "${BASH_SOURCE[0]}")/locale.sh"

# Building the program.
# shellcheck disable=SC2034  # read through a name reference
ORVANE_BUILD_PACKAGES=(build-essential cmake pkg-config qt6-base-dev libgl-dev libmariadb-dev libxcb1-dev)
# The throwaway servers the scripts start on their own data folders.
# mariadb-server is left out on purpose: on a machine with systemd it would
# start a server on the directory server's address. The -core packages bring
# the binaries only.
# shellcheck disable=SC2034
ORVANE_SERVER_PACKAGES=(mariadb-server-core mariadb-client-core)
# Running the program and the tour: Korean glyphs and Qt's Korean texts, an
# X server of its own, xdotool and xclip to drive it, ImageMagick's import
# for the screenshots, and the locale's generator.
# shellcheck disable=SC2034
ORVANE_DEMO_PACKAGES=(fonts-nanum qt6-translations-l10n xvfb xauth x11-utils xdotool xclip imagemagick locales)
# The tests beyond those: network namespaces (keep-alive), certificates
# (TLS), the package's checks (cpack's file, the desktop entry, lintian), and
# the house's own (the C++ format, the scripts).
# shellcheck disable=SC2034
ORVANE_TEST_PACKAGES=(iproute2 openssl file desktop-file-utils lintian clang-format shellcheck git)
# The Windows program: cross-built with mingw-w64 (binutils named in the
# toolchain file; the Qt host tools moc, rcc and uic of qt6-base-dev), its
# installers (nsis; wixl for the machine-wide package) and zip, Qt's tarball
# (xz-utils), Qt's Korean texts, run under wine with a Korean font on an X
# server of its own; signing (osslsigncode, and openssl for the test's
# throwaway certificate).
# shellcheck disable=SC2034
ORVANE_WINDOWS_PACKAGES=(wine64 g++-mingw-w64-x86-64-posix mingw-w64-tools qt6-base-dev qt6-base-dev-tools nsis wixl zip
    xz-utils qt6-translations-l10n fonts-nanum xvfb osslsigncode openssl)
# scripts/windows-qt, which builds that Qt when no tarball of it is at hand.
# shellcheck disable=SC2034
ORVANE_WINDOWS_QT_PACKAGES=(ninja-build perl python3)
# A Galera cluster of three nodes behind HAProxy. mariadb-server brings the
# state transfer scripts, which look for listeners with ss (iproute2); its
# service and haproxy's are kept from starting (see below).
# shellcheck disable=SC2034
ORVANE_CLUSTER_PACKAGES=(galera-4 haproxy rsync mariadb-server iproute2)
# The benchmark's peer: Qt's MySQL driver. The program never loads it.
# shellcheck disable=SC2034
ORVANE_BENCH_PACKAGES=(libqt6sql6-mysql)

# Packages whose install would start a system server, unless told not to, and
# the service each brings: the scripts start their own on their own data
# folders and addresses.
_ORVANE_SERVICE_PACKAGES=(mariadb-server haproxy)
_ORVANE_SERVICES=(mariadb.service haproxy.service)

_package_installed() {
    # shellcheck disable=SC2016  # ${...} is dpkg-query's format, not bash's
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" == installed ]]
}

# The commands, as one line for sh, that install PACKAGES... (none: only the
# locale) and, when $1 is 1, generate the Korean locale.
_root_command() {
    local locale="$1" cmd="" services=0 p
    shift
    for p in "$@"; do
        [[ " ${_ORVANE_SERVICE_PACKAGES[*]} " == *" $p "* ]] && services=1
    done
    if (($# > 0)); then
        # A policy-rc.d that says no keeps a server package's service from
        # starting on the scripts' addresses (invoke-rc.d and
        # deb-systemd-invoke both ask it). One the system already has is set
        # aside for the install and put back after it.
        # shellcheck disable=SC2016  # expanded by the sh that runs the command
        ((services)) && cmd+='p=/usr/sbin/policy-rc.d; { [ ! -e $p ] || mv $p $p.orvane-saved; } && printf "#!/bin/sh\nexit 101\n" >$p && chmod 755 $p && '
        cmd+="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $*"
        # shellcheck disable=SC2016
        ((services)) && cmd+='; rc=$?; rm -f $p; { [ ! -e $p.orvane-saved ] || mv $p.orvane-saved $p; }; [ $rc = 0 ]'
        ((locale)) && cmd+=' && '
    fi
    if ((locale)); then
        cmd+="sed -i \"s/^# *$ORVANE_LOCALE UTF-8/$ORVANE_LOCALE UTF-8/\" /etc/locale.gen && "
        cmd+="(grep -q \"^$ORVANE_LOCALE UTF-8\" /etc/locale.gen || echo \"$ORVANE_LOCALE UTF-8\" >>/etc/locale.gen) && "
        cmd+="locale-gen --keep-existing"
    fi
    printf '%s' "$cmd"
}

ensure_packages() {
    local want_locale=0 list p missing=() need_locale=0 cmd
    if [[ "${1:-}" == --locale ]]; then
        want_locale=1
        shift
    fi
    for list in "$@"; do
        local -n _list="ORVANE_${list^^}_PACKAGES"
        for p in "${_list[@]}"; do
            if [[ " ${missing[*]} " != *" $p "* ]] && ! _package_installed "$p"; then
                missing+=("$p")
            fi
        done
        unset -n _list
    done
    if ((want_locale)) && ! korean_locale_present; then
        need_locale=1
    fi
    if ((${#missing[@]} == 0 && need_locale == 0)); then
        return 0
    fi
    cmd="$(_root_command "$need_locale" "${missing[@]}")"
    if ((EUID == 0)); then
        ((${#missing[@]} == 0)) || say "Installing missing packages: ${missing[*]}"
        ((need_locale == 0)) || say "Generating the locale $ORVANE_LOCALE"
        sh -c "$cmd" >&2
        # Installed with their services held back: they must not start at boot either.
        if command -v systemctl >/dev/null; then
            for p in "${!_ORVANE_SERVICE_PACKAGES[@]}"; do
                if [[ " ${missing[*]} " == *" ${_ORVANE_SERVICE_PACKAGES[p]} "* ]]; then
                    systemctl disable "${_ORVANE_SERVICES[p]}" >/dev/null 2>&1 || true
                fi
            done
        fi
        if ((need_locale)) && ! korean_locale_present; then
            say "locale-gen did not make $ORVANE_LOCALE"
            exit 1
        fi
        return 0
    fi
    say "Missing on this machine:"
    ((${#missing[@]} == 0)) || say "  packages: ${missing[*]}"
    ((need_locale == 0)) || say "  the locale $ORVANE_LOCALE"
    say "Run this as root (it asks for root's password):"
    say "  su -c '$cmd'"
    say "or, where sudo is set up for you:"
    say "  sudo sh -c '$cmd'"
    say "then run $(basename "$0") again as yourself."
    exit 1
}
