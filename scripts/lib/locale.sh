#!/usr/bin/env bash
# The Korean locale the demo and the tour run under. Source this file; it
# defines functions and constants and runs nothing.
#
#   ORVANE_LOCALE           ko_KR.UTF-8
#   ensure_korean_locale    generate it where missing (as root), or say how
#                           and exit 1

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

ORVANE_LOCALE=ko_KR.UTF-8

_korean_locale_present() {
    # locale -a spells it ko_KR.utf8
    locale -a 2>/dev/null | grep -qixE 'ko_KR\.utf-?8'
}

# The list's date column follows the system's short date, and xdotool reads
# the Hangul it types through the locale: both need ko_KR.UTF-8 generated.
ensure_korean_locale() {
    _korean_locale_present && return 0
    if ((EUID != 0)); then
        say "The locale $ORVANE_LOCALE is missing. Generate it with:"
        say "  sudo sed -i 's/^# *ko_KR.UTF-8 UTF-8/ko_KR.UTF-8 UTF-8/' /etc/locale.gen && sudo locale-gen --keep-existing"
        exit 1
    fi
    say "Generating the locale $ORVANE_LOCALE"
    if grep -qE '^# *ko_KR\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *ko_KR\.UTF-8 UTF-8/ko_KR.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -qE '^ko_KR\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'ko_KR.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    # --keep-existing: the other locales of the machine stay as they are.
    locale-gen --keep-existing >&2
    if ! _korean_locale_present; then
        say "locale-gen did not make $ORVANE_LOCALE"
        exit 1
    fi
}
