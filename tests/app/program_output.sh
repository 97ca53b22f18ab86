#!/usr/bin/env bash
# The real program's own words where no window opens: --help on standard output, and the one line of its
# own on standard error when there is no display (nothing from the libraries it loads before that).
#
# usage: program_output.sh DELVARO
set -euo pipefail

delvaro=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "program_output: $*" >&2
    exit 1
}

# --help: status 0, nothing on standard error, the usage, every key of play and where the scores are kept.
status=0
"$delvaro" --help >"$work/out" 2>"$work/err" || status=$?
[[ $status == 0 ]] || fail "--help ended with status $status"
[[ ! -s $work/err ]] || fail "--help wrote to standard error: $(cat "$work/err")"
for wanted in "usage: delvaro " "--record FILE" "--replay FILE" "--speak" "arrow keys" "Enter" "  X " "  ? " \
    "  M " "  F " "  q " "  H " "F11" "F2" "F3" "F4, F5" "F6" "Backspace" "Esc" "DELVARO.Dat" "~/.local/share/delvaro"; do
    grep -qF -- "$wanted" "$work/out" || fail "--help does not mention '$wanted':"$'\n'"$(cat "$work/out")"
done
# A refused argument shows the short usage on standard error, not the whole help.
status=0
"$delvaro" --bogus >"$work/out" 2>"$work/err" || status=$?
[[ $status == 2 ]] || fail "--bogus ended with status $status"
[[ ! -s $work/out ]] || fail "--bogus wrote to standard output"
! grep -qF "DELVARO.Dat" "$work/err" || fail "--bogus printed the whole help"

# No display at all: no X server named, no Wayland session (no runtime folder either), no test driver.
# Standard error holds the game's line and nothing else, whatever the display libraries would say.
status=0
env -i PATH=/usr/bin:/bin HOME="$work" "$delvaro" >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 ]] || fail "with no display the game ended with status $status"
expected='delvaro: no display to open the window on (DISPLAY or WAYLAND_DISPLAY names none)'
[[ $(cat "$work/err") == "$expected" ]] || fail "with no display standard error held:"$'\n'"$(cat "$work/err")"
echo "program_output: --help, a refused argument and no display print only the game's own words"
