#!/usr/bin/env bash
# Installs the Debian packages that DELVARO needs and this machine lacks.
#
# usage: scripts/setup.sh [build|test|bench|fuzz|web|web-test|windows]
#        scripts/setup.sh --list [build|test|bench|fuzz|web|web-test|windows]   (prints the set's packages, one a line)
#   build  what building and playing need (the default): the compiler, CMake with Ninja and Make, SDL 2,
#          Xlib, zlib, the console font and libspeechd-dev for delvaro --speak
#   test   that, and everything scripts/test.sh builds and runs: GoogleTest, libpng, clang-format, Xvfb,
#          xdotool, xwd, xmodmap and xset for the real window, libfaketime for its whole games, the XTest
#          and DAMAGE headers for the benchmark (which the test script builds too), the desktop-file, metadata,
#          packaging and manual-page tools for the install tests, and for delvaro --speak's test
#          speech-dispatcher, its audio plugins and ALSA's null device for the test's own speech daemon
#   bench  that of build, and Xvfb with the XTest and DAMAGE headers for the benchmark's window, keys and
#          first frame
#   fuzz   that of build, and clang with its libFuzzer and sanitizer runtimes
#   web    that of build, and emscripten for the browser build, with node and npm (for the Closure Compiler
#          it takes from the npm registry) when none is on PATH
#   web-test  that of web, and chromium for the browser test and its benchmark
#   windows  that of build, and what scripts/windows.sh and the Windows tests need: mingw-w64 with the posix
#          thread model and its zlib, dpkg-dev to unpack Debian's libsdl2 and libpng1.6 source packages
#          (scripts/windows-deps.sh fetches and cross-builds them at the versions of libsdl2-dev and
#          libpng-dev), GoogleTest's sources, NSIS and zip for the installer and the zip, wine64 to run the
#          tests and the installer, and Xvfb, xdotool, xwd, xmodmap, xset and libfaketime for the game's
#          window under Wine
# As root it runs apt-get itself, otherwise through sudo when there is one; failing both it prints the
# command to run and exits with status 1.
set -euo pipefail

build_packages=(g++ cmake ninja-build make pkg-config libsdl2-dev libx11-dev zlib1g-dev console-data libspeechd-dev)
test_packages=(libgtest-dev googletest libpng-dev clang-format xvfb xdotool x11-apps x11-xserver-utils
    faketime libfaketime libxtst-dev libxdamage-dev desktop-file-utils appstream dpkg-dev groff-base man-db file
    speech-dispatcher speech-dispatcher-audio-plugins libasound2-data)
bench_packages=(xvfb libxtst-dev libxdamage-dev)
fuzz_packages=(clang libclang-rt-14-dev)
web_packages=(emscripten)
# A node of one's own on PATH (a newer one, say) is kept: Debian's is installed only when there is none.
command -v node >/dev/null 2>&1 || web_packages+=(nodejs)
command -v npm >/dev/null 2>&1 || web_packages+=(npm)
web_test_packages=(chromium)
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev dpkg-dev libpng-dev googletest nsis zip wine wine64 xvfb xdotool
    x11-apps x11-xserver-utils faketime libfaketime)

list_only=no
if [[ ${1:-} == --list ]]; then
    list_only=yes
    shift
fi
packages=("${build_packages[@]}")
case ${1:-build} in
build) ;;
test) packages+=("${test_packages[@]}") ;;
bench) packages+=("${bench_packages[@]}") ;;
fuzz) packages+=("${fuzz_packages[@]}") ;;
web) packages+=("${web_packages[@]}") ;;
web-test) packages+=("${web_packages[@]}" "${web_test_packages[@]}") ;;
windows) packages+=("${windows_packages[@]}") ;;
*)
    echo "usage: $0 [--list] [build|test|bench|fuzz|web|web-test|windows]" >&2
    exit 2
    ;;
esac
if [[ $list_only == yes ]]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
    echo "DELVARO needs these Debian packages (or your system's equivalents): ${missing[*]}" >&2
    exit 1
fi
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "DELVARO needs packages that are not installed. As root, run:" >&2
    echo "    apt-get update && $install_line" >&2
    exit 1
fi

echo "Installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
