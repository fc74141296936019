#!/usr/bin/env bash
# Runs tst_keptentries in namespaces of its own (a mount namespace among
# them), with a folder that takes no new file (a read-only file system holding
# a kept file from before) and a small disk that fills up. However this script
# ends, the mounts go with the namespace.
#
#   keptfolders.sh PATH-OF-tst_keptentries
#
# Exit code 77 (ctest's skip) when this machine cannot make the namespaces.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PATH-OF-tst_keptentries" >&2
    exit 2
fi
binary="$1"

# shellcheck source-path=SCRIPTDIR source=../../support/namespace.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/namespace.sh"

# The namespaces include a mount namespace of its own.
if in_namespace; then
    base="$(mktemp -d "${TMPDIR:-/tmp}/orvane-keptfolders.XXXXXX")"
    mkdir "$base/readonly" "$base/small"
    mount -t tmpfs -o size=1m,mode=0700 tmpfs "$base/readonly"
    cat >"$base/readonly/OrvaneViewer.kept" <<'JSON'
{"kept": [{"server": "counselling.example", "counsellor": "C01", "id": "7", "note": "읽기 전용 폴더의 메모", "choice": 1,
           "done": false, "noteBefore": "", "keptAt": "2026-01-01T00:00:00.000Z"}]}
JSON
    mount -o remount,ro "$base/readonly"
    mount -t tmpfs -o size=64k,mode=0700 tmpfs "$base/small"
    export ORVANE_TEST_READONLY_FOLDER="$base/readonly" ORVANE_TEST_SMALL_FOLDER="$base/small"
    status=0
    "$binary" || status=$?
    umount "$base/readonly" "$base/small"
    rm -rf "$base"
    exit "$status"
fi

namespace_run "$0" "$binary"
