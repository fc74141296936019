#!/usr/bin/env bash
# The Debian packages for building, testing and running the program.
# Source this file; it defines functions and constants and runs nothing.
#
#   ensure_packages   install what is missing (as root), or name it and exit 1

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

# mariadb-server is left out on purpose: on a machine with systemd it would
# start a server on 127.0.0.1:3306. The -core packages bring the binaries only.
ORVANE_PACKAGES=(
    build-essential cmake pkg-config qt6-base-dev libgl-dev libmariadb-dev
    libxcb1-dev iproute2 mariadb-server-core mariadb-client-core xvfb xauth x11-utils xdotool
    fonts-nanum
    # Qt's Korean texts; the TLS test's certificates; the package's checks.
    qt6-translations-l10n openssl desktop-file-utils
    # The tour: ko_KR.UTF-8, its screenshots (import) and the clipboard.
    locales imagemagick xclip
    # The Windows pieces: cross-built with mingw-w64 and run under wine.
    wine64 g++-mingw-w64-x86-64-posix
)

ensure_packages() {
    local missing=() p status
    for p in "${ORVANE_PACKAGES[@]}"; do
        # shellcheck disable=SC2016  # ${...} is dpkg-query's format, not bash's
        status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
        if [[ "$status" != installed ]]; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    if ((EUID == 0)); then
        say "Installing missing packages: ${missing[*]}"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    else
        say "These packages are missing: ${missing[*]}"
        say "Install them with:"
        say "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}
