#!/usr/bin/env bash
# Alt and Ctrl in the real window give what the PC's keyboard gave: at the skill prompt Alt and Ctrl with
# letters, digits, signs and Enter type nothing, and Alt with the keypad's digits types a character by its
# code; during play Alt+F, Alt+Q, Alt+X, Alt+M, Ctrl+Left, Alt+Up, Ctrl+Enter and the other Alt and Ctrl
# keys leave every pixel of the screen as it was.
#
# usage: modifier_keys.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_modifier_keys
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

start_display
use_fake_clock 10:00:00
plan_games 1@10:00:00
start_game
expect text 26 5 "$help_prompt"
send_keys Return
expect text 21 5 "$skill_prompt"

step "at the skill prompt, Alt and Ctrl with letters, digits, signs and Enter type nothing"
send_keys alt+x alt+1 alt+shift+f alt+minus ctrl+a ctrl+1 ctrl+semicolon ctrl+Return alt+F1
# The digit after them shows at the prompt's first place, with nothing before it and nothing after it.
type_text 0
expect text 21 5 "${skill_prompt}0 "
send_keys BackSpace
expect text 21 5 "$skill_prompt "

step "Alt with the keypad's 4 and 9 (NumLock off) types character 49, the digit 1: a Beginner board"
xdotool keydown Alt_L key --delay 40 KP_Left KP_Prior keyup Alt_L
expect text 21 5 "${skill_prompt}1 "
send_keys Return
expect text 30 6 "Press [H] for Help" no-text 21 5 "$skill_prompt"

# To cell (3, 3) of the board, rows first: the cursor reaches that cell only with the last move.
row=${g1_start[0]} column=${g1_start[1]}
moves=()
while ((row < 3)); do moves+=(Down) row=$((row + 1)); done
while ((row > 3)); do moves+=(Up) row=$((row - 1)); done
while ((column < 3)); do moves+=(Right) column=$((column + 1)); done
while ((column > 3)); do moves+=(Left) column=$((column - 1)); done
send_keys "${moves[@]}"
expect pixel "$(cell_x 3)" "$(cell_y 3)" 0
screenshot
"$screen_check" "$shot" no-text 1 1 "x" pixel "$(cell_x 4)" "$(cell_y 3)" 7 --save-png "$work/board.png" ||
    fail "cannot keep the board's picture"

# After each key, Right then Left: once the cursor stands on (3, 4) the key has been taken, and once it is
# back every pixel must be as before the key.
# Beside the commands' letters with Alt and Ctrl: Alt with the shifted letters whose codes are those of
# the arrows (H is 72, Up's code), and Ctrl with the other arrows.
for key in alt+f alt+q alt+x alt+m ctrl+Left alt+Up ctrl+Return \
    alt+h alt+shift+h alt+shift+m alt+question ctrl+x ctrl+f ctrl+q ctrl+Up ctrl+Right alt+Down; do
    step "$key on the board changes nothing"
    send_keys "$key" Right
    expect pixel "$(cell_x 4)" "$(cell_y 3)" 0
    send_keys Left
    expect same "$work/board.png"
done

step "q still abandons the game; Q at the run-again prompt ends the program without a score file"
send_keys q
expect text 30 24 "$run_again_prompt"
answer Q
expect_exit 0
expect_files

echo "modifier keys: all checks passed"
