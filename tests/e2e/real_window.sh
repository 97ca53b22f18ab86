#!/usr/bin/env bash
# The real program in a real window: an Xvfb display of its own, keys typed through XTEST with xdotool,
# screenshots taken with xwd and checked against the glyphs and the palette by delvaro_screen_check.
#
# usage: real_window.sh DELVARO SCREEN_CHECK CLOSE_WINDOW [OUTPUT_DIR]
# On a failure the last screenshot is saved as OUTPUT_DIR/real_window-failed.png.
#
# To extend: write steps with send_keys / type_text, then expect_text / expect_pixel / expect (which retry
# until the window shows what they expect or a few seconds pass); the shared steps are in e2e_lib.sh, and
# whole games on a set clock in the scripts beside this one.
set -euo pipefail

test_name=real_window
delvaro=$1 screen_check=$2 close_window=$3 output_dir=${4:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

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
# Without a window manager nobody resizes the window for fullscreen: the game draws for the whole 1280x1024
# desktop, centred 32 pixels lower in its 1280x960 window, so the window shows each text row one row down.
# Back in the window, the picture must be where it was and the prompt must not have taken an Enter.
send_keys F11
expect text 22 5 "Enter a number?  " text 21 5 "(1)Beginner, (2)Novice, (3)Expert"
send_keys F11
expect text 21 5 "Enter a number?  " text 20 5 "(1)Beginner, (2)Novice, (3)Expert"
send_keys alt+Return
expect text 22 5 "Enter a number?  " text 21 5 "(1)Beginner, (2)Novice, (3)Expert"
send_keys alt+Return
expect text 20 5 "(1)Beginner, (2)Novice, (3)Expert" text 21 5 "Enter a number?  "

step "the skill answer reaches the game: a Beginner board and the help hint"
type_text "1"
send_keys Return
expect text 30 6 "Press [H] for Help" no-text 20 5 "(1)Beginner"

step "closing the window ends the game with status 0"
close_game_window

step "SIGTERM ends the game with status 0"
start_game
expect_text 26 5 "Press Enter to clear Help.? "
kill -TERM "$game_pid"
expect_exit 0

echo "real window: all checks passed"
