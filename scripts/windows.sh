#!/usr/bin/env bash
# Builds the Windows release on Linux: delvaro.exe cross-compiled with mingw-w64 against SDL 2 from Debian's
# own source package (built once and cached by scripts/windows-deps.sh), then the zip and the installer:
#   build-windows/delvaro-VERSION-win64.zip
#   build-windows/delvaro-VERSION-setup.exe
# The glyph and icon generators run on this machine, so they come from a native build beside it.
#
# usage: scripts/windows.sh                   the release
#        scripts/windows.sh --test NATIVE     that, with the unit tests as Windows programs, then every Windows
#                                             test under Wine in a Wine prefix made afresh for the run; NATIVE
#                                             is a native build with its tests (scripts/test.sh's build-test),
#                                             whose tools and Linux delvaro the tests compare with
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${DELVARO_WINDOWS_BUILD:-$repo/build-windows}
native_tests=
if [[ ${1:-} == --test ]]; then
    native_tests=$(cd "${2:?usage: $0 --test NATIVE_BUILD}" && pwd)
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--test NATIVE_BUILD]" >&2
    exit 2
fi

"$repo/scripts/setup.sh" windows
deps=()
[[ -n $native_tests ]] && deps=(--tests)
prefixes=$("$repo/scripts/windows-deps.sh" "${deps[@]}" | tail -n 1)
sdl_prefix=${prefixes%%;*}

generator=()
[[ -f $build/native/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build/native" "${generator[@]}" -DBUILD_TESTING=OFF -DDELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/native" --target delvaro_make_glyphs delvaro_make_icon

generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
testing=(-DBUILD_TESTING=OFF)
[[ -n $native_tests ]] && testing=(-DBUILD_TESTING=ON -DDELVARO_NATIVE_BUILD="$native_tests")
# -O2 as the Linux build has it (RelWithDebInfo there); no debugging symbols, which the packages strip anyway.
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DDELVARO_SDL_LICENSE="$sdl_prefix/SDL2-LICENSE.txt" -DDELVARO_WARNINGS_AS_ERRORS=ON -DDELVARO_BUILD_BENCH=OFF \
    "${testing[@]}" -DDELVARO_MAKE_GLYPHS="$build/native/tools/delvaro_make_glyphs" \
    -DDELVARO_MAKE_ICON="$build/native/tools/delvaro_make_icon" >/dev/null
nice cmake --build "$build"
cmake --build "$build" --target delvaro_windows_packages
ls -l "$build"/delvaro-*-win64.zip "$build"/delvaro-*-setup.exe
[[ -n $native_tests ]] || exit 0

# One Wine prefix for the whole run, made afresh, so that nothing of an earlier run (an installed copy, a
# score file in %APPDATA%) is found by this one, and one display: every window of the prefix's programs goes
# through its desktop's display (scripts/wine-session.sh), so the test scripts use that one
# (DELVARO_E2E_DISPLAY) instead of starting one each.
# shellcheck source=wine-session.sh
source "$repo/scripts/wine-session.sh"
start_wine_session "$build/wine-prefix"
export DELVARO_E2E_DISPLAY=$DISPLAY
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
