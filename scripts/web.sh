#!/usr/bin/env bash
# Builds DELVARO for the browser and writes the static site build-web/site/ (index.html, its script and
# styles, delvaro.js, delvaro.wasm, the service worker, the manifest and the icons), which any static web
# server can serve. Installs what is missing: emscripten, node and npm only when none is on PATH, and the
# Closure Compiler that optimises delvaro.js (tools/closure/, from the npm registry).
#
# usage: scripts/web.sh [--serve [PORT] [--host ADDRESS]]
#   --serve  then serves the site on 127.0.0.1 (port 8080, or PORT; 0 picks a free one) until Ctrl+C
#   --host   serves it on ADDRESS instead (one of this machine's addresses, as the other device opens it),
#            and answers only requests for exactly that address
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-web
serve=false
port=8080
host=127.0.0.1
usage() {
    echo "usage: $0 [--serve [PORT] [--host ADDRESS]]" >&2
    exit 2
}
if (($# > 0)); then
    [[ $1 == --serve ]] || usage
    serve=true
    shift
    if (($# > 0)) && [[ $1 != --host ]]; then
        port=$1
        shift
        # Checked before the build, which takes a while, rather than by the server after it.
        if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port > 65535)); then
            echo "$0: the port must be a number from 0 to 65535, not '$port'" >&2
            exit 2
        fi
        port=$((10#$port))
    fi
    if (($# > 0)); then
        [[ $1 == --host && $# == 2 && -n $2 ]] || usage
        host=$2
        shift 2
        # Checked before the build too, by the server's own rule (by the server alone where node comes
        # with the build).
        if command -v node >/dev/null && ! node -e 'const problem = require(process.argv[1]).addressProblem(process.argv[2]);
            if (problem) { console.error(problem); process.exit(2); }' "$repo/scripts/web-server.js" "$host"; then
            echo "$0: cannot serve on $host" >&2
            exit 2
        fi
    fi
fi

"$repo/scripts/setup.sh" web
# Debian's emcc finds its JavaScript modules (acorn) through NODE_PATH when the node on PATH is not Debian's.
if [[ -d /usr/share/nodejs ]]; then
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi

# The glyph and icon generators run here, so they are built natively.
generator=()
[[ -f $build/native/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build/native" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/native" --target delvaro_make_glyphs delvaro_make_icon

# The Closure Compiler, at the release the lock file names (its own native binary, no Java).
closure=$repo/tools/closure
if [[ ! -x $closure/node_modules/google-closure-compiler/cli.js ||
    $closure/package-lock.json -nt $closure/node_modules/.package-lock.json ]]; then
    (cd "$closure" && npm ci --no-audit --no-fund --loglevel=error)
fi

generator=()
[[ -f $build/wasm/CMakeCache.txt ]] || generator=(-G Ninja)
# DELVARO_WARNINGS_AS_ERRORS=ON in the environment makes the compiler's warnings fatal (the browser tests
# set it, as the test command does for the desktop).
emcmake cmake -S "$repo" -B "$build/wasm" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DDELVARO_WARNINGS_AS_ERRORS="${DELVARO_WARNINGS_AS_ERRORS:-OFF}" \
    -DDELVARO_MAKE_GLYPHS="$build/native/tools/delvaro_make_glyphs" \
    -DDELVARO_MAKE_ICON="$build/native/tools/delvaro_make_icon" \
    -DDELVARO_CLOSURE_COMPILER="$closure/node_modules/google-closure-compiler/cli.js" >/dev/null
cmake --build "$build/wasm" --target delvaro_site
rm -rf "$build/site"
cp -r "$build/wasm/site" "$build/site"
echo "The site is in $build/site"

if $serve; then
    exec node "$repo/scripts/web-server.js" "$build/site" "$port" "$host"
fi
