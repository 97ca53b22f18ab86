#!/usr/bin/env bash
# Runs a Windows test program under wine64 for CTest (the Windows build's CROSSCOMPILING_EMULATOR): its exit
# status, and its output with only Wine's own lines taken out. The output goes through a file, not straight
# to CTest: a program Wine starts on the way (the prefix's desktop, explorer.exe) would otherwise hold CTest's
# pipe open for as long as it lives, and CTest would wait for the test that started it until then.
#
# usage: wine_test.sh PROGRAM [ARGUMENT]...   with WINEPREFIX naming the prefix to use
set -uo pipefail
: "${WINEPREFIX:?names the Wine prefix to run in}"
# shellcheck source=wine_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh"
log=$(mktemp "${TMPDIR:-/tmp}/delvaro-wine-test.XXXXXX")
status=0
"$wine64" "$@" </dev/null >"$log" 2>&1 || status=$?
sed 's/\r$//' "$log" | grep -Ev "$wine_line"
rm -f "$log"
exit "$status"
