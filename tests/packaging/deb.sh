#!/usr/bin/env bash
# The Debian package: built with CPack, checked field by field, installed on this machine with dpkg, the game
# started from it the way the menu starts it and played to the end, and the package removed again.
# It needs root; without root it is skipped.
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
[[ $(id -u) == 0 ]] || skip "installing the .deb with dpkg needs root"
if dpkg-query -W -f='${Status}' delvaro 2>/dev/null | grep -q 'installed'; then
    skip "a delvaro package is installed on this machine already; the test leaves it alone"
fi
for file in /usr/bin/delvaro /usr/bin/delvaro-launcher "/usr/share/applications/$app_id.desktop"; do
    [[ ! -e $file ]] || skip "$file exists outside any package; the test will not overwrite it"
done

# shellcheck source=tests/packaging/game_session.sh
source "$(dirname "$0")/game_session.sh"
installed=
remove_package() {
    if [[ -n $installed ]]; then
        dpkg -r delvaro >"$work/remove.log" 2>&1 || echo "could not remove the delvaro package" >&2
        installed=
    fi
}
trap 'stop_session; remove_package; rm -rf "$work"' EXIT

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
[[ -n $(field Description) ]] || fail "no Description"

step "its files, all under /usr"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
grep -v '^/usr/' "$work/files" | grep -vx '/' && fail "files outside /usr: $(grep -v '^/usr/' "$work/files")"
for wanted in /usr/bin/delvaro /usr/bin/delvaro-launcher "/usr/share/applications/$app_id.desktop" \
    "/usr/share/metainfo/$app_id.metainfo.xml" /usr/share/man/man6/delvaro.6.gz \
    "/usr/share/icons/hicolor/48x48/apps/$app_id.png" /usr/share/doc/delvaro/copyright; do
    grep -qxF "$wanted" "$work/files" || fail "the package lacks $wanted"
done

step "dpkg installs it"
dpkg -i "$deb" >"$work/install.log" 2>&1 || fail "dpkg -i failed:"$'\n'"$(cat "$work/install.log")"
installed=yes
dpkg-query -W -f='${Status}' delvaro | grep -q 'install ok installed' || fail "dpkg does not list delvaro as installed"
[[ $(file -b /usr/bin/delvaro) == *", stripped"* ]] ||
    fail "the packaged game is not stripped: $(file /usr/bin/delvaro)"

step "the desktop entry's command is the installed launcher, which runs the installed game"
desktop=/usr/share/applications/$app_id.desktop
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$desktop")
[[ $(command -v "$exec_line") == /usr/bin/delvaro-launcher ]] ||
    fail "Exec=$exec_line is not /usr/bin/delvaro-launcher on the PATH"
grep -qxF "exec '/usr/bin/delvaro' \"\$@\"" /usr/bin/delvaro-launcher || fail "the launcher does not exec /usr/bin/delvaro"

step "started as the menu starts it, the game makes the player's folder, plays and keeps its score there"
start_display
start_game_through "$exec_line"
expect_folder "$work/home/.local/share/delvaro"
[[ $(readlink "/proc/$game_pid/exe") == /usr/bin/delvaro ]] ||
    fail "the running game is $(readlink "/proc/$game_pid/exe"), not the installed one"
# Docks and task bars find the menu entry of a running window by its class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
xdotool search --class "^$wm_class\$" | grep -qx "$window" ||
    fail "the window's class is not StartupWMClass=$wm_class"
play_recorded_game Packager
expect_score_row "$work/home/.local/share/delvaro/DELVARO.Dat" Packager

step "closing the window ends it with status 0"
start_game_through "$exec_line"
close_game_window

step "dpkg removes it, and the player's scores stay"
remove_package
[[ ! -e /usr/bin/delvaro && ! -e /usr/bin/delvaro-launcher && ! -e $desktop ]] ||
    fail "files of the package are left after dpkg -r"
expect_score_row "$work/home/.local/share/delvaro/DELVARO.Dat" Packager

echo "deb: all checks passed"
