#!/usr/bin/env bash
# Builds the repository's last commit as a fresh machine with only the build packages would: in a root of
# its own that holds the files of the build packages of scripts/setup.sh, the packages they depend on and
# Debian's essential ones, and nothing else. There it runs the plain commands of the README,
# `cmake -S . -B build` and `cmake --build build`, and the game must build and start; what the tests and
# the benchmark need is missing there, so they must be left out with a line naming their packages. A test
# or benchmark dependency that creeps into the game's own build fails here.
#
# usage: scripts/clean-build.sh
# Runs as root (CI), or as another user where unprivileged user namespaces are allowed.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/scripts/setup.sh" build

fail() {
    echo "clean build: FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-clean-build.XXXXXX")
root=$work/root
cleanup() {
    # The mounts live in a namespace of their own, gone with its process; refuse to remove anything that
    # still has one under it.
    if grep -qF " $root" /proc/self/mountinfo; then
        echo "clean build: something is still mounted under $root; left in place" >&2
        return
    fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------------------------------------------------
# The packages: the build set, Debian's essential packages, and everything they depend on.
mapfile -t build_packages < <("$repo/scripts/setup.sh" --list build)
mapfile -t essential < <(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }')
mapfile -t names < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${build_packages[@]}" "${essential[@]}" 2>/dev/null |
    grep -v '^ ' | sed 's/^<\(.*\)>$/\1/' | sort -u)
packages=()
for name in "${names[@]}"; do
    # Every installed architecture of the name; virtual names and alternatives not chosen have none.
    while read -r package status; do
        [[ $status == installed ]] && packages+=("$package")
    done < <(dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "$name" 2>/dev/null || true)
done
echo "clean build: a root with the files of ${#packages[@]} packages"

# ---------------------------------------------------------------------------------------------------------
# The root: the packages' files, hard-linked where the file system allows it, copied where it does not.
mkdir -p "$root"
for alias in bin sbin lib lib32 lib64 libx32; do
    # Debian's merged /usr: /bin is usr/bin and so on, and the packages name their files either way.
    if [[ -L /$alias ]]; then
        ln -s "$(readlink "/$alias")" "$root/$alias"
        mkdir -p "$root/$(readlink "/$alias")"
    fi
done
# dpkg-query -L answers 1 when one of the packages ships no files at all.
{ dpkg-query -L "${packages[@]}" 2>/dev/null || true; } | grep '^/' | sort -u | while IFS= read -r path; do
    if [[ -L $path || (-e $path && ! -d $path) ]]; then printf '%s\0' "$path"; fi
done >"$work/files"
xargs -0 -r cp -a -l --parents -t "$root" <"$work/files" 2>/dev/null || true
while IFS= read -r -d '' path; do
    if [[ ! -e $root$path && ! -L $root$path ]]; then cp -a --parents -t "$root" "$path"; fi
done <"$work/files"
# What the packages' scripts made rather than shipped: the choices of update-alternatives (c++, cc, ...)
# whose programs are in the root, the users and groups, and the dynamic linker's cache.
mkdir -p "$root/etc/alternatives"
find /usr -lname '/etc/alternatives/*' -print0 2>/dev/null | while IFS= read -r -d '' link; do
    target=$(readlink -f "$link") || continue
    if [[ -e $root$target && ! -e $root$link ]]; then
        cp -a --parents -t "$root" "$link" "$(readlink "$link")"
    fi
done
cp -a /etc/passwd /etc/group "$root/etc/"
mkdir -p "$root/dev" "$root/proc" "$root/tmp" "$root/root" "$root/src"
chmod 1777 "$root/tmp"

# The source: the last commit, as a fresh clone has it.
git -C "$repo" archive --format=tar HEAD | tar -x -C "$root/src"
if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
    echo "clean build: builds the last commit; the changes not committed are not in it"
fi

# ---------------------------------------------------------------------------------------------------------
# The build, in a mount namespace of its own: /dev and /proc for the tools, the packages' files read-only
# (they are the machine's own files, hard-linked), the plain commands of the README.
inside=$(
    cat <<'EOF'
set -euo pipefail
root=$1
chroot "$root" /sbin/ldconfig -X
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
for folder in usr etc; do
    mount --bind "$root/$folder" "$root/$folder"
    mount -o remount,bind,ro "$root/$folder"
done
exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
    /bin/bash -c 'cd /src && cmake -S . -B build && cmake --build build --parallel "$(nproc)" &&
        ./build/delvaro --version'
EOF
)
namespace=(unshare --mount --fork)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --map-root-user --mount --fork)
status=0
"${namespace[@]}" bash -c "$inside" bash "$root" >"$work/build.log" 2>&1 || status=$?
if ((status != 0)); then
    tail -n 40 "$work/build.log" >&2
    fail "the game does not configure, build or start with the build packages alone"
fi

version=$(sed -n 's/^project(delvaro VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
tail -n 1 "$work/build.log" | grep -qx "delvaro $version" ||
    fail "the game built does not answer --version with delvaro $version: $(tail -n 1 "$work/build.log")"
# The parts that need more than the build packages are left out, each with the package to install.
for wanted in "The tests left out: install libgtest-dev and libpng-dev" \
    "The benchmark left out: install libxtst-dev libxdamage-dev"; do
    grep -qF -- "-- $wanted" "$work/build.log" || fail "configure did not say: $wanted"
done
grep -E '^-- .* left out: ' "$work/build.log" | sed 's/^-- /clean build: /'
echo "clean build: the game configures, builds and starts with the build packages alone"
