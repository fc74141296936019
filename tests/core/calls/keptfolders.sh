#!/usr/bin/env bash
# Runs tst_keptresults in a mount namespace of its own, with a folder that
# takes no new file (a read-only file system holding a kept file from before)
# and a small disk that fills up. However this script ends, the mounts go
# with the namespace.
#
#   keptfolders.sh PATH-OF-tst_keptresults
#
# Exit code 77 (ctest's skip) when this machine cannot make the namespace.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PATH-OF-tst_keptresults" >&2
    exit 2
fi
binary="$1"

if [[ "${ORVANE_KEPTFOLDERS_NAMESPACE:-}" == 1 ]]; then
    base="$(mktemp -d "${TMPDIR:-/tmp}/orvane-keptfolders.XXXXXX")"
    mkdir "$base/readonly" "$base/small"
    mount -t tmpfs -o size=1m,mode=0700 tmpfs "$base/readonly"
    cat >"$base/readonly/OrvaneViewer.kept" <<'JSON'
{"kept": [{"server": "127.0.0.2", "counsellor": "C01", "id": "7", "note": "읽기 전용 폴더의 메모", "choice": 1,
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

# Another user gets the namespace inside a user namespace of their own, where
# the system allows that.
namespaces=(--mount)
if ((EUID != 0)); then
    namespaces=(--user --map-root-user "${namespaces[@]}")
fi
if ! unshare "${namespaces[@]}" true 2>/dev/null; then
    echo "skipped: unshare cannot make a mount namespace here (as root it can)"
    exit 77
fi
ORVANE_KEPTFOLDERS_NAMESPACE=1 exec unshare "${namespaces[@]}" bash "$0" "$binary"
