#!/usr/bin/env bash
# A whole game lost on a mine, in the real window on a clock the test sets: the Beginner board after the
# skill answer, the cursor moving, the help panel during play, the explosion, both views of the review, and
# an empty name, which writes nothing.
#
# usage: lost_game.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_lost_game
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

start_display
use_fake_clock 10:00:00
plan_games 1@10:00:00
((g1_mines > 0)) || fail "the plan has no mine to lose on"
start_game

step "the default board at the skill prompt, then the Beginner board with the cursor on the start cell"
expect text 26 5 "$help_prompt"
send_keys Return
# x 300 is a grid line of the default 24 x 9 board, and outside the 12 x 6 one.
expect text 21 5 "$skill_prompt" pixel 300 100 15 pixel 418 181 3
answer 1
start_x=$(cell_x "${g1_start[1]}") start_y=$(cell_y "${g1_start[0]}")
# The frame's far corner, black beyond it; the cursor's square black over the start cell's grey cover.
expect text 30 6 "Press [H] for Help" pixel 226 133 3 pixel 227 134 0 pixel 300 100 0 pixel 418 181 0 \
    pixel "$start_x" "$start_y" 0 pixel $((start_x - 6)) $((start_y - 6)) 0

step "the arrow keys move the cursor's black square, and the cover comes back behind it"
if ((g1_start[1] < g1_cols)); then away=Right back=Left step_x=16; else away=Left back=Right step_x=-16; fi
send_keys "$away"
expect pixel "$start_x" "$start_y" 7 pixel $((start_x + step_x)) "$start_y" 0
send_keys "$back"
expect pixel "$start_x" "$start_y" 0 pixel $((start_x + step_x)) "$start_y" 7
if ((g1_start[0] > 1)); then
    send_keys Up
    expect pixel "$start_x" "$start_y" 7 pixel "$start_x" $((start_y - 16)) 0
    send_keys Down
    expect pixel "$start_x" "$start_y" 0 pixel "$start_x" $((start_y - 16)) 7
fi

step "h shows the help panel during play; Enter clears it and play goes on"
send_keys h
expect text 18 5 "Traverse the Mine Field with the arrow keys." \
    text 19 5 "Press Enter to determine if any square has a mine in it." \
    text 20 5 "If it does, you lose. If not, a number will appear indicating" \
    text 21 5 "how many mines are in the adjacent squares [8 max]." \
    text 22 5 "Press [X] to mark a mine you've found, or [?] for further investigation." \
    text 23 5 "Press [M] to use Magnetic Detection for adjacent mines. Score reduced by 1" \
    text 24 5 "You may use [M] only 3 times. Warning! an M marked square may have a mine" \
    text 25 5 "Press [F] when you've found all the mines, or [q] to Quit." \
    text 26 5 "$help_prompt" text 30 6 "Press [H] for Help"
send_keys Return
expect text 18 5 "                                            " text 26 5 "                            " \
    pixel 5 300 0 pixel 630 430 0 text 30 6 "Press [H] for Help" pixel "$start_x" "$start_y" 0

step "Enter on a mine: \"You Lose.\", the explosion over the cell, then the review's first prompt"
mine_x=$(cell_x "${g1_first_mine[1]}") mine_y=$(cell_y "${g1_first_mine[0]}")
set_clock 10:00:12
send_keys "${g1_to_first_mine[@]}" Return
expect text 18 10 "You Lose."
explosion_started=$SECONDS
# The explosion leaves its cut in the board: the small circle's rightmost point on the cursor's black
# square, and the grid line under the cell cut by the blast's colour-7 line (15 AND NOT 7 = 8).
expect text 28 1 "$review_exit_prompt" text 18 10 "You Lose." \
    pixel $((mine_x + 2)) "$mine_y" 7 pixel "$mine_x" $((mine_y + 8)) 8
echo "the explosion and the prompt took about $((SECONDS - explosion_started)) s after \"You Lose.\""

step "the real layout: every mine as glyph 15 in red, the exploded one too, and the summary line"
send_keys Return
expect text 1 1 "$(summary_line "$g1_mines" 0 0 1)" text 28 1 "                                        "
expect_view actual 1

step "any key shows the player's board: the exploded cell's rings and blast, every other cell covered"
send_keys Return
expect text 28 1 "$review_continue_prompt" text 1 1 "$(summary_line "$g1_mines" 0 0 1)"
expect_view player 1 "${g1_first_mine[0]},${g1_first_mine[1]}=*"

step "an arrow key toggles too: the real layout again"
send_keys Down
expect text 28 1 "$review_continue_prompt"
expect_view actual 1

step "x leaves the review; an empty name writes nothing"
send_keys x
expect text 25 1 "Name? "
expect_view actual 1
send_keys Return
expect text 26 1 "$run_again_prompt"
expect_files

step "Q at the run-again prompt ends the program with status 0"
answer Q
expect_exit 0
expect_files

echo "lost game: all checks passed"
