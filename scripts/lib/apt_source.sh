#!/usr/bin/env bash
# Debian source packages, fetched without changing the machine's apt set-up.
# Source this file; it defines a function and runs nothing.
#
#   apt_source_download PACKAGE DEST
#       downloads the newest source of PACKAGE that the machine's own Debian
#       suites list (the .dsc, the orig tarball and Debian's changes) into
#       DEST, unless DEST already holds a .dsc of PACKAGE; prints the path
#       of the orig tarball
#
# The deb-src entries are made from the machine's own apt sources (deb822
# "Types: deb" stanzas and one-line "deb" entries) in a private apt
# configuration under DEST/apt: its own source list, package lists and
# cache. Security suites are left out: the security archive carries no
# sources, so the version taken is the one the main suites list.

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

# The machine's deb822 sources on stdin, as deb-src stanzas on stdout.
_apt_source_stanzas() {
    awk 'BEGIN { RS = ""; ORS = "" }
    /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
        n = split($0, line, "\n"); out = ""; keep = 1
        for (i = 1; i <= n; i++) {
            l = line[i]
            if (l ~ /^Types:/) l = "Types: deb-src"
            if (l ~ /^Suites:/) {
                m = split(substr(l, 8), suite, /[ \t]+/); s = ""
                for (j = 1; j <= m; j++)
                    if (suite[j] != "" && suite[j] !~ /-security$/) s = s " " suite[j]
                if (s == "") keep = 0
                l = "Suites:" s
            }
            out = out l "\n"
        }
        if (keep) print out "\n"
    }'
}

# The machine's one-line sources on stdin, as deb-src lines on stdout.
_apt_source_lines() {
    awk '$1 == "deb" {
        suite = ($2 ~ /^\[/) ? "" : $3
        for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { suite = $(i + 2); break }
        if (suite ~ /-security$/) next
        $1 = "deb-src"; print
    }'
}

apt_source_download() {
    if (($# != 2)); then
        say "usage: apt_source_download PACKAGE DEST"
        return 2
    fi
    local package="$1" dest="$2" apt f orig
    mkdir -p "$dest"
    dest="$(cd "$dest" && pwd)"
    if ! compgen -G "$dest/${package}_*.dsc" >/dev/null; then
        apt="$dest/apt"
        rm -rf "$apt"
        mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
        : >"$apt/sources.list"
        # shellcheck disable=SC2094  # reads the system's file, writes the copy of the same name
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ -f "$f" ]] && _apt_source_stanzas <"$f" >"$apt/sources.list.d/$(basename "$f")"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [[ -f "$f" ]] && _apt_source_lines <"$f" >>"$apt/sources.list"
        done
        local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
        say "Downloading the Debian source of $package"
        apt-get "${options[@]}" -qq update >&2 || true
        if ! compgen -G "$apt/lists/*Sources*" >/dev/null; then
            say "Could not fetch the source lists of the machine's Debian suites (is the archive reachable?)"
            return 1
        fi
        # In the destination: apt-get source writes into the working folder.
        (cd "$dest" && apt-get "${options[@]}" -qq source --download-only "$package" >&2)
        rm -rf "$apt"
    fi
    orig="$(compgen -G "$dest/${package}_*.orig.tar.*" | grep -v '\.asc$' | sort | tail -n1)"
    if [[ -z "$orig" ]]; then
        say "No orig tarball of $package in $dest"
        return 1
    fi
    printf '%s\n' "$orig"
}
