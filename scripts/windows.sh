#!/usr/bin/env bash
# Builds the Windows release on Linux: delvaro.exe cross-compiled with mingw-w64 against SDL 2 from Debian's
# own source package (built once and cached by scripts/windows-deps.sh), then the zip and the installer:
#   build-windows/delvaro-VERSION-win64.zip
#   build-windows/delvaro-VERSION-setup.exe
# The glyph and icon generators run on this machine, so they come from a native build beside it.
#
# usage: scripts/windows.sh [--tests]   (--tests builds the unit tests as Windows programs too)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${DELVARO_WINDOWS_BUILD:-$repo/build-windows}
tests=OFF
[[ ${1:-} == --tests ]] && tests=ON

"$repo/scripts/setup.sh" windows
prefixes=$("$repo/scripts/windows-deps.sh" | tail -n 1)

generator=()
[[ -f $build/native/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build/native" "${generator[@]}" -DBUILD_TESTING=OFF -DDELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/native" --target delvaro_make_glyphs delvaro_make_icon

generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_PREFIX_PATH="$prefixes" -DDELVARO_WARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING="$tests" -DDELVARO_BUILD_BENCH=OFF \
    -DDELVARO_MAKE_GLYPHS="$build/native/tools/delvaro_make_glyphs" \
    -DDELVARO_MAKE_ICON="$build/native/tools/delvaro_make_icon" >/dev/null
cmake --build "$build"
cmake --build "$build" --target delvaro_windows_packages
