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
cleanup() { [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
for number in $(seq 90 99); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -e /tmp/.X11-unix/X$number ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$number ]]; then
        export DISPLAY=:$number
        break
    fi
    xvfb_pid=
done
[[ -n $xvfb_pid ]] || { echo "no free X display between :90 and :99" >&2; exit 1; }

echo "machine: $(nproc) CPUs; $(uptime)"
"$build/bench/delvaro_bench" "$build/delvaro" "$build/bench/delvaro_bare_window"
echo "machine: $(uptime)"
