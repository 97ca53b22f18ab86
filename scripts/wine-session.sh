# A Wine session for the Windows build's tests and benchmark, sourced by scripts/windows.sh and
# scripts/bench-windows.sh: an Xvfb display of its own (DISPLAY), a Wine prefix made afresh at the path given
# (WINEPREFIX), its server and its Windows desktop kept running until the sourcing script exits, and then
# everything ended and the session's temporary folder removed. Sets wine64 and wineserver to Wine's programs,
# and session_work to the temporary folder.
#
# The desktop (explorer.exe, which Wine starts for the first program that needs one) draws on the display
# of the program that started it, every window of the prefix's programs goes through it, and it ends a few
# seconds after the prefix's last program: a game started in those seconds cannot open its window
# ("Couldn't create window"). So a program that waits for ever (cmd.exe reading a pipe nobody writes) keeps
# the desktop up from the start to the end of the session, on the session's display.
#
# usage: start_wine_session PREFIX
# shellcheck shell=bash

# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
session_work=
session_xvfb=

stop_wine_session() {
    "$wineserver" -k 2>/dev/null || true
    [[ -n $session_xvfb ]] && kill "$session_xvfb" 2>/dev/null
    wait 2>/dev/null || true
    [[ -n $session_work ]] && rm -rf "$session_work"
    return 0
}

start_wine_session() {
    # Wine's offers to install Mono and Gecko are declined.
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    session_work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-wine.XXXXXX")
    trap stop_wine_session EXIT
    start_own_display "$session_work" session_xvfb ||
        { echo "Xvfb did not start: $(cat "$session_work/xvfb.log")" >&2; exit 1; }
    rm -rf "$WINEPREFIX"
    "$wine64" wineboot.exe --init </dev/null >/dev/null 2>&1
    "$wineserver" -w
    "$wineserver" -p
    mkfifo "$session_work/keep"
    (exec 3<>"$session_work/keep" && exec "$wine64" cmd.exe <&3 >/dev/null 2>&1) &
}
