#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh) and measures it in headless Chromium against two floors, a
# page that only fetches, compiles and instantiates delvaro.wasm and fills the canvas, and a bare canvas
# page, alternating, each run in a fresh browser: first frame, bytes, key to frame, renderer memory and CPU
# while waiting. Prints one table with the goals beside the figures. Not a test.
#
# usage: scripts/bench-web.sh [RUNS]   (10 of each page by default)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$repo/scripts/setup.sh" web-test
"$repo/scripts/web.sh"
(cd "$repo/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
echo "machine: $(nproc) CPUs; $(uptime)"
node "$repo/bench/web/bench.js" "$repo/build-web/site" "${1:-10}"
echo "machine: $(uptime)"
