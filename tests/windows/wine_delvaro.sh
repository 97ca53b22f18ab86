#!/usr/bin/env bash
# Runs the Windows build's delvaro.exe under wine64 as the real-window tests run the Linux one: the same
# arguments, folder and environment, its exit status, and its standard error with only Wine's own lines
# taken out (those that start with Wine's known prefixes), so that the game's messages are checked as they are.
# The C runtime ends a Windows program's text lines with CR LF, as Windows does; they are read here as the
# lines they are.
#
# usage: wine_delvaro.sh ARGUMENT...   with DELVARO_EXE naming the exe and WINEPREFIX the prefix to use
set -uo pipefail
: "${DELVARO_EXE:?names the delvaro.exe to run}" "${WINEPREFIX:?names the Wine prefix to run in}"
# shellcheck source=wine_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh"
# The game's output goes to files and on once the game has ended, so that whoever reads this script's
# output after it ends has all of it, and so that a program Wine starts on the way (the prefix's desktop,
# explorer.exe, which lives on) holds no pipe of the caller's open. A signal to end is passed on to the game.
log=$(mktemp "${TMPDIR:-/tmp}/delvaro-wine.XXXXXX")
out=$(mktemp "${TMPDIR:-/tmp}/delvaro-wine.XXXXXX")
"$wine64" "$DELVARO_EXE" "$@" </dev/null >"$out" 2>"$log" &
game=$!
trap 'kill -TERM "$game" 2>/dev/null' TERM INT HUP
status=0
wait "$game" || status=$?
# A signal ends the wait early: the game's own end is waited for.
while kill -0 "$game" 2>/dev/null; do
    status=0
    wait "$game" || status=$?
done
cat "$out"
sed 's/\r$//' "$log" | grep -Ev "$wine_line" >&2
rm -f "$log" "$out"
exit "$status"
