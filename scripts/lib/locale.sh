#!/usr/bin/env bash
# The Korean locale the demo and the tour run under. Source this file; it
# defines functions and constants and runs nothing. packages.sh generates it
# where it is missing (ensure_packages --locale).
#
#   ORVANE_LOCALE            ko_KR.UTF-8
#   korean_locale_present    true when it is generated
#   require_korean_locale    say how to get it and exit 1 when it is missing

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

ORVANE_LOCALE=ko_KR.UTF-8

# The list's date column follows the system's short date, and xdotool reads
# the Hangul it types through the locale: both need ko_KR.UTF-8 generated.
korean_locale_present() {
    # locale -a spells it ko_KR.utf8
    locale -a 2>/dev/null | grep -qixE 'ko_KR\.utf-?8'
}

require_korean_locale() {
    korean_locale_present && return 0
    say "The locale $ORVANE_LOCALE is missing: scripts/demo or scripts/test makes it"
    exit 1
}
