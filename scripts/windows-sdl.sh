#!/usr/bin/env bash
# Fetches SDL 2's source from Debian's own libsdl2 source package, at the version the Linux build uses, and
# cross-builds it with mingw-w64 into a cache kept by version outside any build tree, so that fresh clones
# (CI's among them) build it once. Prints the installed prefix on its last line.
#
# usage: scripts/windows-sdl.sh
#   DELVARO_CACHE  where the cache is kept (default: ~/.cache/delvaro)
#
# The machine's apt configuration is left alone: the source list and the lists' state are private to the
# cache, and only the source package is fetched (apt-get source needs no root).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${DELVARO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/delvaro}
triplet=x86_64-w64-mingw32

# The version the Linux build links, so that both builds show and time the same SDL.
version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)
if [[ -z $version ]]; then
    echo "windows-sdl: libsdl2-dev is not installed (scripts/setup.sh windows installs it)" >&2
    exit 1
fi
prefix=$cache/sdl2-$version-win64
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

apt_state=$cache/apt
source_dir=$cache/sdl2-$version-source
mkdir -p "$apt_state/lists/partial" "$apt_state/sources.list.d"
# deb-src lines for the machine's own Debian suites, from its deb822 or one-line sources.
sources=$apt_state/sources.list
: >"$sources.new"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    case $file in
    *.list)
        sed -n 's/^deb \(\[[^]]*\] \)\?\(http[^ ]*debian[^ ]*\) \(.*\)$/deb-src \1\2 \3/p' "$file" >>"$sources.new"
        ;;
    *.sources)
        awk -v RS= '/Types:[^\n]*deb/ && /URIs:[^\n]*debian/ {
            uris = ""; suites = ""; components = ""; keys = ""
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
                if (lines[i] ~ /^URIs:/) uris = substr(lines[i], 6)
                if (lines[i] ~ /^Suites:/) suites = substr(lines[i], 8)
                if (lines[i] ~ /^Components:/) components = substr(lines[i], 12)
                if (lines[i] ~ /^Signed-By:/) keys = substr(lines[i], 11)
            }
            gsub(/^ +| +$/, "", keys)
            m = split(suites, suite, " ")
            for (j = 1; j <= m; j++)
                printf "deb-src [signed-by=%s]%s %s %s\n", keys, uris, suite[j], components
        }' "$file" >>"$sources.new"
        ;;
    esac
done
mv "$sources.new" "$sources"
if [[ ! -s $sources ]]; then
    echo "windows-sdl: no Debian archive found in the machine's apt sources" >&2
    exit 1
fi
apt_options=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache::Archives=$apt_state/archives"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
mkdir -p "$apt_state/archives/partial"

if [[ ! -f $source_dir/.complete ]]; then
    echo "windows-sdl: fetching Debian's libsdl2 $version source" >&2
    apt-get "${apt_options[@]}" -q update >&2
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    (cd "$source_dir" && apt-get "${apt_options[@]}" -q source --only-source --download-only "libsdl2=$version" >&2)
    # dpkg-source checks the archive's signature against the keyrings it knows and unpacks it with Debian's
    # patches applied.
    (cd "$source_dir" && dpkg-source --no-check -x ./*.dsc tree >&2)
    touch "$source_dir/.complete"
fi

echo "windows-sdl: building SDL 2 for Windows with mingw-w64" >&2
build=$cache/sdl2-$version-win64-build
rm -rf "$build" "$prefix"
cmake -S "$source_dir/tree" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_STATIC_PIC=OFF >&2
nice cmake --build "$build" >&2
cmake --install "$build" >&2
# SDL's own licence goes with the game's packages.
cp "$source_dir/tree/LICENSE.txt" "$prefix/SDL2-LICENSE.txt"
cp "$source_dir/tree/debian/copyright" "$prefix/SDL2-copyright.txt" 2>/dev/null || true
rm -rf "$build"
touch "$prefix/.complete"
echo "$prefix"
