#!/usr/bin/env bash
# Runs a Windows test program under wine64 for CTest (the Windows build's CROSSCOMPILING_EMULATOR): its exit
# status, and its output with only Wine's own lines taken out. The output goes through a file, not straight
# to CTest: a program Wine starts on the way (the prefix's desktop, explorer.exe) would otherwise hold CTest's
# pipe open for as long as it lives, and CTest would wait for the test that started it until then.
#
# usage: wine_test.sh PROGRAM [ARGUMENT]...   with WINEPREFIX naming the prefix to use
set -uo pipefail
: "${WINEPREFIX:?names the Wine prefix to run in}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine_line='^(wine: |[0-9a-f]{4}:(fixme|err|warn|trace):|(fixme|err|warn|trace):[a-z0-9_]+:|it looks like wine32 is missing|multiarch needs to be enabled|execute "dpkg --add-architecture|apt-get install wine32)'
log=$(mktemp "${TMPDIR:-/tmp}/delvaro-wine-test.XXXXXX")
status=0
"$wine64" "$@" </dev/null >"$log" 2>&1 || status=$?
sed 's/\r$//' "$log" | grep -Ev "$wine_line"
rm -f "$log"
exit "$status"
