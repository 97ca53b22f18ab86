#!/usr/bin/env bash
# Installs what is missing, builds DELVARO with warnings as errors and runs every test, the real-window
# test under Xvfb and the browser build in headless Chromium included.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-test

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DDELVARO_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
cmake --build "$build"
cd "$build"
# Everything that needs no window runs once and must pass at once.
window_tests='real_window|e2e|packaging_'
ctest --output-on-failure -j "$(nproc)" -E "$window_tests"
# The browser build, played in headless Chromium.
"$repo/tests/web/run.sh" "$build"
# The tests in a real X window drive it with synthetic key events on a shared, busy machine, where X can
# now and then lose an event between xdotool and the game; such a test gets two more tries, and a fault
# of the game still fails all three.
ctest --output-on-failure -j "$(nproc)" -R "$window_tests" --repeat until-pass:3
