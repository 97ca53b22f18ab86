#!/usr/bin/env bash
# The real program in a real window: an Xvfb display of its own, keys typed through XTEST with xdotool,
# screenshots taken with xwd and checked against the glyphs and the palette by delvaro_screen_check.
#
# usage: real_window.sh DELVARO SCREEN_CHECK CLOSE_WINDOW [OUTPUT_DIR]
# On a failure the last screenshot is saved as OUTPUT_DIR/real_window-failed.png.
#
# To extend: write steps with send_keys / type_text, then expect_text / expect_pixel / expect (which retry
# until the window shows what they expect or a few seconds pass).
set -euo pipefail

delvaro=$1
screen_check=$2
close_window=$3
output_dir=${4:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-e2e.XXXXXX")
shot=$work/shot.xwd
xvfb_pid=
game_pid=
window=

cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -n $output_dir && -s $shot ]]; then
        "$screen_check" "$shot" --save-png "$output_dir/real_window-failed.png" >/dev/null 2>&1 &&
            echo "the last screenshot is in $output_dir/real_window-failed.png" >&2
    fi
    if [[ -s $work/game.log ]]; then
        echo "--- the game's standard error:" >&2
        cat "$work/game.log" >&2
    fi
    exit 1
}

step() { echo "== $*"; }

# An X display of our own, :90 to :99, whichever is free; Xvfb itself refuses one that is taken.
start_display() {
    local number
    for number in $(seq 90 99); do
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=:$number
        for _ in $(seq 100); do
            if xdotool getdisplaygeometry >/dev/null 2>&1; then return 0; fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    fail "no free X display between :90 and :99"
}

# Starts the game in a fresh directory of its own (its score file lands there) and waits for its window.
start_game() {
    local run_dir=$work/run-$RANDOM
    mkdir -p "$run_dir"
    (cd "$run_dir" && SDL_AUDIODRIVER=dummy exec "$delvaro") 2>"$work/game.log" &
    game_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^DELVARO$' | head -n 1) ||
        fail "the game's window did not appear"
    [[ -n $window ]] || fail "the game's window did not appear"
    # No window manager here: focus the window directly (windowactivate would need one).
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the game's window"
}

# Waits for the game to end and checks its exit status.
expect_exit() {
    local wanted=$1 status=0
    for _ in $(seq 200); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    wait "$game_pid" || status=$?
    game_pid=
    [[ $status == "$wanted" ]] || fail "the game ended with status $status, expected $wanted"
}

# Keys by X key name (Return, BackSpace, Up, F11, alt+Return, ...), typed through XTEST.
send_keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
# Text as typed characters; xdotool maps characters the keyboard lacks (é) to spare key codes.
type_text() { xdotool type --clearmodifiers --delay 40 "$1"; }

screenshot() { xwd -id "$window" -silent -out "$shot" || fail "cannot take a screenshot of the window"; }

# Checks for delvaro_screen_check (text ROW COL TEXT [COLOUR], no-text ROW COL TEXT, pixel X Y COLOUR),
# retried until they hold or ten seconds pass: the game draws in its own time after a key.
expect() {
    local report deadline=$((SECONDS + 10))
    while true; do
        screenshot
        if report=$("$screen_check" "$shot" "$@" 2>&1); then return 0; fi
        ((SECONDS < deadline)) || break
        sleep 0.1
    done
    fail "the window does not show what was expected:"$'\n'"$report"
}
expect_text() { expect text "$@"; }
expect_pixel() { expect pixel "$@"; }

window_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# ---------------------------------------------------------------------------------------------------------

start_display

step "the window opens at the largest whole scale that fits the 1280x1024 desktop"
start_game
[[ $(window_size) == 1280x960 ]] || fail "the window is $(window_size), expected 1280x960"

step "the help panel over the default board, in its exact pixels"
expect text 18 5 "Traverse the Mine Field with the arrow keys." 15 text 26 5 "Press Enter to clear Help.? " 15
# The checker itself must notice a wrong character.
expect no-text 18 5 "Traverse the Mine Field with the arrow keyz."

step "typed characters are echoed, Backspace takes them back"
type_text "7"
expect_text 26 5 "Press Enter to clear Help.? 7"
send_keys BackSpace
expect_text 26 5 "Press Enter to clear Help.?  "

step "Enter clears the help; the skill prompt follows"
send_keys Return
expect text 20 5 "(1)Beginner, (2)Novice, (3)Expert" text 21 5 "Enter a number? " \
    text 18 5 "                                            "

step "a character of another keyboard layout arrives as its code-page-437 byte"
type_text "é"
expect_text 21 5 "Enter a number? é"
send_keys BackSpace
expect_text 21 5 "Enter a number?  "

step "resized, the picture keeps a whole scale, centred on black"
xdotool windowsize --sync "$window" 1000 800
expect text 20 5 "(1)Beginner, (2)Novice, (3)Expert" text 21 5 "Enter a number?  "
xdotool windowsize --sync "$window" 1280 960
expect text 21 5 "Enter a number?  "

step "F11 and Alt+Enter switch fullscreen and back, and never reach the game"
# Without a window manager the switch itself cannot be seen; back in the window, the picture must be right
# and the prompt must not have taken an Enter.
send_keys F11
sleep 0.3
send_keys F11
expect text 21 5 "Enter a number?  "
send_keys alt+Return
sleep 0.3
send_keys alt+Return
expect text 20 5 "(1)Beginner, (2)Novice, (3)Expert" text 21 5 "Enter a number?  "

step "the skill answer reaches the game: a Beginner board and the help hint"
type_text "1"
send_keys Return
expect text 30 6 "Press [H] for Help" no-text 20 5 "(1)Beginner"

step "closing the window ends the game with status 0"
"$close_window" "$window" || fail "cannot ask the window to close"
expect_exit 0

step "SIGTERM ends the game with status 0"
start_game
expect_text 26 5 "Press Enter to clear Help.? "
kill -TERM "$game_pid"
expect_exit 0

echo "real window: all checks passed"
