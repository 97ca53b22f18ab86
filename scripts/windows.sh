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
prefixes=$("$repo/scripts/windows-deps.sh" | tail -n 1)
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
# score file in %APPDATA%) is found by this one. Wine's offers to install Mono and Gecko are declined.
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-windows.XXXXXX")
xvfb_pid=
stop() {
    "$wineserver" -k 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT
# The prefix's Windows desktop (explorer.exe, which Wine starts for the first program that needs one) draws on
# the X display of the program that started it, and every window of the prefix's programs goes through it. So
# the run has one display, the test scripts use it (DELVARO_E2E_DISPLAY) instead of one each, the server is
# kept running for the whole run, and the desktop lives as long on that display. (A test program started
# without a display would otherwise leave the desktop without one, and a game's window could not open.)
mkfifo "$work/display"
exec {display_fd}<>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
read -r -t 20 -u "$display_fd" number || true
exec {display_fd}>&-
[[ $number =~ ^[0-9]+$ ]] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$number DELVARO_E2E_DISPLAY=:$number
rm -rf "$WINEPREFIX"
"$wine64" wineboot.exe --init >/dev/null 2>&1
"$wineserver" -w
"$wineserver" -p
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
