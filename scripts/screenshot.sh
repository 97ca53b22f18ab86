#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the README's picture, from the game's own screen (no window needed).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-test

"$repo/scripts/setup.sh" test
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build" "${generator[@]}" -DBUILD_TESTING=ON -DDELVARO_REQUIRE_ALL=ON >/dev/null
cmake --build "$build" --target delvaro_readme_screenshot
"$build/tests/tools/delvaro_readme_screenshot" "$repo/docs/screenshot.png"
echo "wrote $repo/docs/screenshot.png"
