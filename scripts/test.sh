#!/usr/bin/env bash
# Installs what is missing, builds DELVARO with warnings as errors, the benchmark too, and runs every test
# once, the real-window tests under Xvfb, the browser build in headless Chromium and the Windows build under
# Wine included. Every test must pass the first time: a failure is a
# fault to find.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-test

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
# Everything the tests and the benchmark need is installed now: nothing may be left out.
cmake -S "$repo" -B "$build" "${generator[@]}" -DDELVARO_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON \
    -DDELVARO_BUILD_BENCH=ON -DDELVARO_REQUIRE_ALL=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
# The browser build, played in headless Chromium.
"$repo/tests/web/run.sh" "$build"
# The Windows build, cross-compiled, its unit tests and its exe's games, replays and packages under Wine,
# beside this build's Linux game and tools.
"$repo/scripts/windows.sh" --test "$build"
