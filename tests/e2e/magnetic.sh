#!/usr/bin/env bash
# Magnetic Detection to its limit in the real window, on a clock the test sets: three detections, each
# with its count, its prompt on row 25 and the score lowered; a fourth M that does nothing; then the game
# finished without a mine marked, recorded with its negative score and points; a longer answer than R at
# the run-again prompt ends the program.
#
# usage: magnetic.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_magnetic
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

readonly pause_prompt="Press Enter to continue. Your score has been reduced? "
blank_row=$(printf '%80s' '')

start_display
use_fake_clock 12:00:00
plan_games 1@12:00:00
start_game
start_up_with_skill 1

# Four cells in a row from the start cell, away from the nearer side edge.
row=${g1_start[0]} column=${g1_start[1]}
if ((column + 3 <= g1_cols)); then onward=Right back=Left column_step=1; else onward=Left back=Right column_step=-1; fi
text_row=$(cell_text_row "$row")

for use in 1 2 3; do
    step "Magnetic Detection $use on cell ($row, $column): its count, the pause, then M and the score"
    text_column=$(cell_text_column "$column")
    count=${g1_count[$(((row - 1) * g1_cols + column - 1))]}
    send_keys m
    expect text 25 1 "$pause_prompt" glyph "$text_row" "$text_column" "$count" 6 0 15
    send_keys Return
    expect text 25 1 "$blank_row" glyph "$text_row" "$text_column" M 6 0 15 text 1 65 "$(score_field $((-use)))"
    send_keys "$onward"
    # Left behind, the cell is grey with its M in colour 6 XOR 7 = 1; the cursor's square on the next.
    expect glyph "$text_row" "$text_column" M 1 7 14 \
        pixel "$(cell_x $((column + column_step)))" "$(cell_y "$row")" 0
    column=$((column + column_step))
done

step "the fourth M on cell ($row, $column) does nothing: no count, no prompt, the score stays"
send_keys m "$back"
# The key after it moves the cursor, so the M was taken and showed nothing; back on the third cell, the
# cursor turns its square black again with the M in colour 6.
expect glyph "$text_row" "$(cell_text_column "$column")" " " 15 7 14 \
    glyph "$text_row" "$(cell_text_column $((column - column_step)))" M 6 0 14 \
    text 25 1 "$blank_row" text 1 65 "$(score_field -3)"

step "finished with no mine marked: the score reduced to -3 in the summary; M is not kept on the board"
set_clock 12:00:09
send_keys f
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 1 1 "$(summary_line "$g1_mines" 0 -3 1)"
expect_view actual 1
send_keys Return
# Magnetic Detection leaves a cell's state alone: every cell is covered in the player's board.
expect_view player 1
send_keys x

step "recorded: FOUND is the score, -3; neither won nor lost, the points are the score - 1"
expect text 25 1 "Name? "
answer Mag
avg=$(floor_div $((-4 * 10000)) 9)
expect text 3 1 "$(table_row 1 Mag 0 0 -3 9 -4 "$avg")" text 4 1 "$deletion_prompt"
send_keys Return
expect text 5 1 "$run_again_prompt"
expect_score_file "\"Mag\",0,0,-3,9,-4,$avg\\r\\n"

step "Run, longer than R, ends the program with status 0"
answer Run
expect_exit 0
expect_files DELVARO.Dat DELVARO.Dat.lock

echo "magnetic detection: all checks passed"
