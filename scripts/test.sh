#!/usr/bin/env bash
# Installs what is missing, builds DELVARO with warnings as errors and runs every test, the real-window
# test under Xvfb included.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-test

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DDELVARO_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
