#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it; any report of
# either fails the run.
#
# usage: scripts/sanitize.sh [build directory]   (default: build-asan in the repository)
# Left out: the tests on a real X display (label window: the real program in a real window, the menu
# launcher and the .deb played from its unpacked files) and the checks of the
# installed files (label install). The headless whole-game tests cover the same code under the
# sanitizers, and scripts/test.sh runs the rest.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-asan}

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DDELVARO_SANITIZE=ON \
    -DBUILD_TESTING=ON -DDELVARO_BUILD_BENCH=OFF -DDELVARO_REQUIRE_ALL=ON
cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests that open SDL do so without a display or a sound card.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$build"
ctest --output-on-failure -j "$(nproc)" -LE 'window|install'
