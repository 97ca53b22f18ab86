#!/usr/bin/env bash
# Builds DELVARO as players build it, optimised (CMake's Release, as scripts/play.sh and the installing
# commands do), with warnings as errors, the tests and the benchmark too, and runs every test on that
# build: the code players run is built and tested with the same strictness as the test command's.
#
# usage: scripts/release-check.sh [build directory]   (default: build-release in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-release}

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DDELVARO_WARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=ON -DDELVARO_BUILD_BENCH=ON -DDELVARO_REQUIRE_ALL=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
