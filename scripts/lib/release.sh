#!/usr/bin/env bash
# The Release build in build/release: the program the demo runs and the tour
# drives. Source this file; it defines a function and runs nothing.
#
#   build_release   configure (once) and build it

set -euo pipefail

_RELEASE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# One set of options wherever it is built from, so that scripts/demo and
# scripts/test never configure the folder two ways and rebuild it each time.
build_release() {
    cmake -S "$_RELEASE_ROOT" -B "$_RELEASE_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF
    cmake --build "$_RELEASE_ROOT/build/release" -j2
}
