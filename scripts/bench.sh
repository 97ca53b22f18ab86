#!/usr/bin/env bash
# Builds DELVARO, a bare SDL2 window of ours and the benchmark (Release), and runs them on an Xvfb display
# of its own. Prints one table: exec to first frame against the bare window, resident memory, CPU while
# waiting for a key, the cost of presenting a frame, key-to-screen latency and the explosion's duration,
# each with its goal beside it. Not a test: it prints figures for a person to read.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-bench

"$repo/scripts/setup.sh" bench
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDELVARO_BUILD_BENCH=ON -DDELVARO_REQUIRE_ALL=ON >/dev/null
cmake --build "$build" --target delvaro delvaro_bench delvaro_bare_window

xvfb_pid=
work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-bench.XXXXXX")
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A display of our own, so that a test or another benchmark started at the same moment never shares it.
# shellcheck source=xvfb.sh
source "$repo/scripts/xvfb.sh"
start_own_display "$work" xvfb_pid || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

echo "machine: $(nproc) CPUs; $(uptime)"
"$build/bench/delvaro_bench" "$build/delvaro" "$build/bench/delvaro_bare_window"
echo "machine: $(uptime)"
