#!/usr/bin/env bash
# Installs what is missing, builds DELVARO and starts it. The score file DELVARO.Dat is kept in the
# directory this is started from.
set -euo pipefail

start_dir=$(pwd)
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build

"$repo/scripts/setup.sh" build
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target delvaro

cd "$start_dir"
exec "$build/delvaro" "$@"
