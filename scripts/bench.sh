#!/usr/bin/env bash
# Builds DELVARO and its benchmark and runs it in a window on an Xvfb display of its own; prints start-up
# time, memory, idle CPU and the cost of a frame. Not a test: it prints figures, it does not judge them.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-bench

"$repo/scripts/setup.sh" bench
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDELVARO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target delvaro delvaro_bench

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

"$build/bench/delvaro_bench" "$build/delvaro"
