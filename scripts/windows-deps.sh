#!/usr/bin/env bash
# Fetches the sources of the libraries the Windows build links from Debian's own source packages, at the
# versions the Linux build uses (libsdl2 for the game, libpng1.6 for the tests' reference images), and
# cross-builds them with mingw-w64 into a cache kept by version outside any build tree, so that fresh clones
# (CI's among them) build each once. Prints the installed prefixes on its last line, as a CMake list.
#
# usage: scripts/windows-deps.sh [--tests]   (--tests: libpng too, which only the tests link)
#   DELVARO_CACHE  where the cache is kept (default: ~/.cache/delvaro)
#
# The machine's apt configuration is left alone: the source list and the lists' state are private to the
# cache, and only source packages are fetched (apt-get source needs no root).
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${DELVARO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/delvaro}
mkdir -p "$cache"

# The version of a -dev package the Linux build links, so that both builds use the same library.
installed_version() {
    local version
    version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true)
    if [[ -z $version ]]; then
        echo "windows-deps: $1 is not installed (scripts/setup.sh windows installs it)" >&2
        exit 1
    fi
    echo "$version"
}

apt_state=$cache/apt
apt_ready=no
# deb-src lines for the machine's own Debian suites, from its deb822 or one-line sources, and apt's options
# that point it at them and at a state of its own.
prepare_apt() {
    [[ $apt_ready == yes ]] && return 0
    mkdir -p "$apt_state/lists/partial" "$apt_state/sources.list.d" "$apt_state/archives/partial" "$apt_state/cache"
    local sources=$apt_state/sources.list file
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
        echo "windows-deps: no Debian archive found in the machine's apt sources" >&2
        exit 1
    fi
    apt_options=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
        -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache" \
        -o "Dir::Cache::Archives=$apt_state/archives"
        -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
    apt-get "${apt_options[@]}" -q update >&2
    apt_ready=yes
}

# The version of a source package to fetch for an installed VERSION: that one when the archive still has it,
# otherwise the newest of the same upstream release (a security update the machine has not installed yet).
source_version() {
    local package=$1 version=$2 available
    available=$(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p')
    if grep -qxF "$version" <<<"$available"; then
        echo "$version"
        return
    fi
    local upstream=${version%-*} chosen=
    while read -r candidate; do
        [[ ${candidate%-*} == "$upstream" ]] || continue
        if [[ -z $chosen ]] || dpkg --compare-versions "$candidate" gt "$chosen"; then chosen=$candidate; fi
    done <<<"$available"
    if [[ -z $chosen ]]; then
        echo "windows-deps: the archive has no $package source of $upstream" >&2
        exit 1
    fi
    echo "windows-deps: $package $version is no longer in the archive; taking $chosen" >&2
    echo "$chosen"
}

# fetch_source PACKAGE VERSION: the unpacked source, Debian's patches applied, in $cache; prints its folder.
fetch_source() {
    local package=$1 version=$2 folder=$cache/$1-$2-source
    if [[ ! -f $folder/.complete ]]; then
        prepare_apt
        version=$(source_version "$package" "$version")
        echo "windows-deps: fetching Debian's $package $version source" >&2
        rm -rf "$folder"
        mkdir -p "$folder"
        (cd "$folder" && apt-get "${apt_options[@]}" -q source --only-source --download-only "$package=$version" >&2)
        # The archive's signature was checked by apt against the release it came from.
        (cd "$folder" && dpkg-source --no-check -x ./*.dsc tree >&2)
        touch "$folder/.complete"
    fi
    echo "$folder/tree"
}

# cross_build NAME SOURCE PREFIX [CMAKE_OPTION]...: a static Release build installed into PREFIX.
cross_build() {
    local name=$1 source=$2 prefix=$3 build=$3-build
    shift 3
    echo "windows-deps: building $name for Windows with mingw-w64" >&2
    rm -rf "$build" "$prefix"
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
    nice cmake --build "$build" >&2
    cmake --install "$build" >&2
    rm -rf "$build"
}

sdl_version=$(installed_version libsdl2-dev)
sdl=$cache/sdl2-$sdl_version-win64
if [[ ! -f $sdl/.complete ]]; then
    source=$(fetch_source libsdl2 "$sdl_version")
    cross_build "SDL 2" "$source" "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    # SDL's own licence goes with the game's packages.
    cp "$source/LICENSE.txt" "$sdl/SDL2-LICENSE.txt"
    touch "$sdl/.complete"
fi

if [[ ${1:-} != --tests ]]; then
    echo "$sdl"
    exit 0
fi
png_version=$(installed_version libpng-dev)
png=$cache/libpng-$png_version-win64
if [[ ! -f $png/.complete ]]; then
    source=$(fetch_source libpng1.6 "$png_version")
    cross_build "libpng" "$source" "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
    touch "$png/.complete"
fi
echo "$sdl;$png"
