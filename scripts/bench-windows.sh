#!/usr/bin/env bash
# The benchmark of scripts/bench.sh run on the Windows build under Wine: the Linux benchmark starts the
# Windows delvaro.exe and a bare SDL2 window built the same way (mingw-w64, SDL linked in, a GUI program),
# each through wine64, on an Xvfb display and in a Wine prefix of its own, and prints its table. Wine's start
# is in both figures alike; the goal for the first frame under Wine is within 1.3x the bare window's. Not a
# test: it prints figures for a person to read.
#
# usage: scripts/bench-windows.sh
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-bench-windows
native=$repo/build-bench

"$repo/scripts/setup.sh" bench
"$repo/scripts/setup.sh" windows
# The Windows build, with the yardstick.
DELVARO_WINDOWS_BUILD=$build "$repo/scripts/windows.sh" >/dev/null
cmake "$build" -DDELVARO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target delvaro delvaro_bare_window
# The Linux benchmark, as scripts/bench.sh builds it.
generator=()
[[ -f $native/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$native" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDELVARO_BUILD_BENCH=ON -DDELVARO_REQUIRE_ALL=ON >/dev/null
cmake --build "$native" --target delvaro_bench

# A prefix and a display of the benchmark's own; the server and the desktop stay up between the runs, as
# they do for a player whose session has them.
# shellcheck source=wine-session.sh
source "$repo/scripts/wine-session.sh"
start_wine_session "$build/wine-prefix"
work=$session_work
# The benchmark starts a program by its path alone and finds its window by its process: each exe is started
# by a script that becomes wine64, which becomes the Windows program.
for program in delvaro:"$build/delvaro.exe" bare:"$build/bench/delvaro_bare_window.exe"; do
    printf '#!/bin/sh\nexec %s %s 2>/dev/null\n' "$wine64" "${program#*:}" >"$work/${program%%:*}"
    chmod +x "$work/${program%%:*}"
done
echo "machine: $(nproc) CPUs; $(uptime); $("$wine64" --version 2>/dev/null)"
"$native/bench/delvaro_bench" "$work/delvaro" "$work/bare"
echo "machine: $(uptime)"
echo "(under Wine the goal for the first frame is within 1.3x the bare window's)"
