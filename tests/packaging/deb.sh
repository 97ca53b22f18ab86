#!/usr/bin/env bash
# The Debian package: built with CPack, checked field by field, unpacked into a root of its own (never
# installed on this machine), the game started from it the way the menu starts it and played to the end.
# To run the package's files under the paths they are installed to, the game runs in a mount namespace of its
# own where the unpacked /usr lies over the machine's; nothing outside that namespace ever sees them. It needs
# root for the namespace; without root it is skipped.
#
# usage: deb.sh BUILD_DIR APP_ID CPACK SCREEN_CHECK CLOSE_WINDOW
set -euo pipefail

test_name=packaging_deb
build=$1
app_id=$2
cpack=$3
screen_check=$4
close_window=$5

skip() {
    echo "SKIP: $*"
    exit 77
}
[[ $(id -u) == 0 ]] || skip "a mount namespace for the unpacked package needs root"

# shellcheck source=tests/packaging/game_session.sh
source "$(dirname "$0")/game_session.sh"
trap 'stop_session; rm -rf "$work"' EXIT
# Where the package's programs would go: the test checks at the end that none of them appeared.
package_paths=()
for file in /usr/bin/delvaro /usr/bin/delvaro-launcher "/usr/share/applications/$app_id.desktop"; do
    [[ -e $file ]] || package_paths+=("$file")
done

step "CPack builds the package"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
debs=("$work"/cpack/delvaro_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single delvaro_*.deb: $(ls "$work/cpack")"
deb=${debs[0]}

step "its control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == delvaro ]] || fail "Package is $(field Package)"
[[ $(field Section) == games ]] || fail "Section is $(field Section)"
[[ $(field Maintainer) == "DELVARO developers <delvaro@example.invalid>" ]] || fail "Maintainer is $(field Maintainer)"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is $(field Architecture)"
# dpkg-shlibdeps worked out the libraries the game links.
for library in libc6 libsdl2-2.0-0 libstdc++6; do
    [[ ", $(field Depends)" == *", $library "* ]] || fail "Depends lacks $library: $(field Depends)"
done
# A game built with speech needs its library, and recommends the speech service "Play with speech" uses.
if [[ ${DELVARO_DEB_HAS_SPEECH:-} == 1 ]]; then
    [[ ", $(field Depends)" == *", libspeechd2 "* ]] || fail "Depends lacks libspeechd2: $(field Depends)"
    [[ $(field Recommends) == speech-dispatcher ]] || fail "Recommends is '$(field Recommends)', not speech-dispatcher"
fi
[[ -n $(field Description) ]] || fail "no Description"

step "its files, all under /usr"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
grep -v '^/usr/' "$work/files" | grep -vx '/' && fail "files outside /usr: $(grep -v '^/usr/' "$work/files")"
for wanted in /usr/bin/delvaro /usr/bin/delvaro-launcher "/usr/share/applications/$app_id.desktop" \
    "/usr/share/metainfo/$app_id.metainfo.xml" /usr/share/man/man6/delvaro.6.gz \
    "/usr/share/icons/hicolor/48x48/apps/$app_id.png" /usr/share/doc/delvaro/copyright; do
    grep -qxF "$wanted" "$work/files" || fail "the package lacks $wanted"
done

step "it unpacks into a root of its own, and has no maintainer scripts to run"
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
control_files=$(cd "$work/control" && ls -A | tr '\n' ' ')
[[ $control_files == "control md5sums " ]] || fail "the control part holds $control_files, not just control and md5sums"
(cd "$root" && md5sum --quiet -c "$work/control/md5sums") >"$work/md5.log" 2>&1 ||
    fail "the unpacked files do not match the package's md5sums:"$'\n'"$(cat "$work/md5.log")"
[[ $(file -b "$root/usr/bin/delvaro") == *", stripped"* ]] ||
    fail "the packaged game is not stripped: $(file "$root/usr/bin/delvaro")"

# in_package COMMAND [ARG]...: runs the command (without forking, so that its process id stays) in a mount
# namespace of its own whose /usr is the package's files over the machine's.
in_package() {
    unshare --mount --propagation private -- sh -c \
        'mount -t overlay delvaro-package -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$root" "$@"
}
in_package true || fail "cannot lay the unpacked package over /usr in a mount namespace"

step "the desktop entry's command is the packaged launcher, which runs the packaged game"
desktop=$root/usr/share/applications/$app_id.desktop
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$desktop")
[[ $(in_package sh -c 'command -v "$0"' "$exec_line") == /usr/bin/delvaro-launcher ]] ||
    fail "Exec=$exec_line is not /usr/bin/delvaro-launcher on the PATH"
grep -qxF "exec '/usr/bin/delvaro' \"\$@\"" "$root/usr/bin/delvaro-launcher" ||
    fail "the launcher does not exec /usr/bin/delvaro"

# What the menu starts, as it would be started on a machine with the package installed.
cat >"$work/menu-start" <<EOF
#!/bin/sh
exec unshare --mount --propagation private -- sh -c \\
    'mount -t overlay delvaro-package -o "lowerdir=$root/usr:/usr" /usr && exec "\$0"' '$exec_line'
EOF
chmod +x "$work/menu-start"

step "started as the menu starts it, the game makes the player's folder, plays and keeps its score there"
start_display
start_game_through "$work/menu-start"
expect_folder "$work/home/.local/share/delvaro"
[[ $(readlink "/proc/$game_pid/exe") == /usr/bin/delvaro ]] ||
    fail "the running game is $(readlink "/proc/$game_pid/exe"), not the installed one"
cmp -s "/proc/$game_pid/exe" "$root/usr/bin/delvaro" || fail "the running game is not the packaged one"
# Docks and task bars find the menu entry of a running window by its class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
xdotool search --class "^$wm_class\$" | grep -qx "$window" ||
    fail "the window's class is not StartupWMClass=$wm_class"
play_recorded_game Packager
expect_score_row "$work/home/.local/share/delvaro/DELVARO.Dat" Packager

step "closing the window ends it with status 0"
start_game_through "$work/menu-start"
close_game_window

step "the machine never saw the package"
for file in "${package_paths[@]}"; do
    [[ ! -e $file ]] || fail "$file is there outside the namespace"
done

echo "deb: all checks passed"
