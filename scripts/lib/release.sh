#!/usr/bin/env bash
# The Release build in build/release: the program the demo runs, the tour
# drives and the package holds. Source this file; it defines functions and
# runs nothing.
#
#   build_release         configure (once) and build it
#   release_cmake_flags   the CMake settings of every Release build, one a line
#   project_version       the program's version, as CMakeLists.txt has it

set -euo pipefail

_RELEASE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# One set of options wherever it is built from, so that scripts/demo and
# scripts/test never configure the folder two ways and rebuild it each time.
build_release() {
    local flags=()
    mapfile -t flags < <(release_cmake_flags)
    cmake -S "$_RELEASE_ROOT" -B "$_RELEASE_ROOT/build/release" "${flags[@]}"
    cmake --build "$_RELEASE_ROOT/build/release" -j2
}

# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations bound at start), as a Debian package's build would use them.
release_cmake_flags() {
    local cxx ld
    cxx="$(cd "$_RELEASE_ROOT" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
    cxx+=" $(cd "$_RELEASE_ROOT" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
    ld="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
    printf '%s\n' -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=$cxx" \
        "-DCMAKE_EXE_LINKER_FLAGS=$ld"
}

project_version() {
    sed -n 's/^project(OrvaneViewer VERSION \([0-9.]*\).*/\1/p' "$_RELEASE_ROOT/CMakeLists.txt"
}
