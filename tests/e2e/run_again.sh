#!/usr/bin/env bash
# Three whole games in one run of the real window, on a clock the test sets: a game won with every mine
# marked and recorded under a name with a capital and an accented letter; run again, a game lost and
# recorded under the same name typed in another case, which merges into the row the first game wrote; run
# again, a game finished with one mine marked and one queried, a new row, and the first name deleted at
# the deletion prompt. The score file's bytes are checked after each game.
#
# usage: run_again.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_run_again
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

start_display
use_fake_clock 11:00:00
plan_games 1@11:00:00 1@11:10:00 2@11:20:00
((g1_mines > 0 && g2_mines > 0 && g3_mines > 1)) || fail "the plan needs mines in every game"
start_game

# ---- Game 1: won ----------------------------------------------------------------------------------------
step "game 1: every mine marked; the score rises with each"
start_up_with_skill 1
send_keys "${g1_mark_all[@]}"
expect text 1 65 "$(score_field "$g1_mines")"
# The last mine marked, with the cursor still on it: X in colour 3 on black above the grid line; the first,
# left behind, grey with its X in colour 3 XOR 7 = 4.
expect glyph "$(cell_text_row "${g1_last_mine[0]}")" "$(cell_text_column "${g1_last_mine[1]}")" X 3 0 15
if ((g1_mines > 1)); then
    expect glyph "$(cell_text_row "${g1_first_mine[0]}")" "$(cell_text_column "${g1_first_mine[1]}")" X 4 7 14
fi
set_clock 11:00:42
send_keys f

step "game 1: the review: every mine green in the real layout, an X on every mine in the player's board"
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 1 1 "$(summary_line "$g1_mines" "$g1_mines" "$g1_mines" 1)"
expect_view actual 1 mines=X
send_keys Return
expect text 28 1 "$review_continue_prompt"
expect_view player 1 mines=X
send_keys x

step "game 1: the name Zoé, echoed and shown in the table, and the file's record"
expect text 25 1 "Name? "
type_text "Zoé"
expect text 25 1 "Name? Zoé"
send_keys Return
# Won: points are the whole part of score x 1.7, the rating the whole part of points x 10000 / time.
g1_points=$(floor_div $((g1_mines * 17)) 10)
g1_avg=$(floor_div $((g1_points * 10000)) 42)
expect text 1 1 "$table_title" text 2 1 "$table_header" \
    text 3 1 "$(table_row 1 "Zoé" 1 0 "$g1_mines" 42 "$g1_points" "$g1_avg")" text 4 1 "$deletion_prompt"
send_keys Return
expect text 5 1 "$run_again_prompt"
# é is the code-page-437 byte 0x82 in the file, as on the screen.
expect_score_file "\"Zo\\x82\",1,0,$g1_mines,42,$g1_points,$g1_avg\\r\\n"
expect_files DELVARO.Dat DELVARO.Dat.lock

# ---- Game 2: lost, merged into the row of game 1 ---------------------------------------------------------
step "run again: start-up from its first step, a fresh board for game 2"
answer R
set_clock 11:10:00
start_up_with_skill 1
expect no-text 1 65 "Score"

step "game 2: lost on the first mine"
set_clock 11:10:15
send_keys "${g2_to_first_mine[@]}" Return
expect text 18 10 "You Lose."
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 1 1 "$(summary_line "$g2_mines" 0 0 1)"
expect_view actual 2
send_keys x

step "game 2: zoé, the same name in another case, updates the row read back from the file"
expect text 25 1 "Name? "
type_text "zoé"
send_keys Return
# Lost with score 0: no points; the times add up, the rating is worked out again.
merged_avg=$(floor_div $((g1_points * 10000)) 57)
expect text 3 1 "$(table_row 1 "Zoé" 1 1 "$g1_mines" 57 "$g1_points" "$merged_avg")" \
    text 4 1 "$deletion_prompt"
send_keys Return
expect text 5 1 "$run_again_prompt"
expect_score_file "\"Zo\\x82\",1,1,$g1_mines,57,$g1_points,$merged_avg\\r\\n"

# ---- Game 3: finished without every mine marked, then a name deleted -------------------------------------
step "run again: game 3 on the Novice board (an empty skill answer)"
answer r
set_clock 11:20:00
start_up_with_skill ""

step "game 3: X on the start cell, which holds no mine, leaves the score alone; X on the first mine counts"
start_x=$(cell_x "${g3_start[1]}") start_y=$(cell_y "${g3_start[0]}")
send_keys x
expect glyph "$(cell_text_row "${g3_start[0]}")" "$(cell_text_column "${g3_start[1]}")" X 3 0 15 \
    no-text 1 65 "Score"
send_keys "${g3_to_first_mine[@]}"
# Moved away, the marked cell is grey with its X in colour 3 XOR 7 = 4.
expect glyph "$(cell_text_row "${g3_start[0]}")" "$(cell_text_column "${g3_start[1]}")" X 4 7 14
send_keys x
expect text 1 65 "$(score_field 1)"

step "game 3: ? on the second mine marks it for further investigation, in colour 7, and scores nothing"
second_mine=${g3_mine_cells[1]}
read -ra to_second_mine <<<"$("$field_plan" path "${g3_first_mine[0]},${g3_first_mine[1]}" "$second_mine")"
send_keys "${to_second_mine[@]}" question
expect glyph "$(cell_text_row "${second_mine%,*}")" "$(cell_text_column "${second_mine#*,}")" "?" 7 0 15 \
    text 1 65 "$(score_field 1)"
set_clock 11:20:05
send_keys F

step "game 3: the review: marked mine green, queried mine yellow, the others red; X, X and ? on the board"
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 1 1 "$(summary_line "$g3_mines" 1 1 2)"
expect_view actual 3 "${g3_first_mine[0]},${g3_first_mine[1]}=X" "$second_mine=?"
send_keys Return
expect_view player 3 "${g3_first_mine[0]},${g3_first_mine[1]}=X" "${g3_start[0]},${g3_start[1]}=X" \
    "$second_mine=?"
send_keys X

step "game 3: Bob, a new row: score 1 - 1 = 0 points, kept as .001, under the first row by rating"
expect text 25 1 "Name? "
answer Bob
# .001 x 10000 / 5 s gives a rating of 2.
expect text 3 1 "$(table_row 1 "Zoé" 1 1 "$g1_mines" 57 "$g1_points" "$merged_avg")" \
    text 4 1 "$(table_row 2 "Bob" 0 0 1 5 0 2)" text 5 1 "$deletion_prompt"

step "game 3: ZOé typed at the deletion prompt removes the row Zoé; Bob moves up"
type_text "ZOé"
send_keys Return
expect text 3 1 "$(table_row 1 "Bob" 0 0 1 5 0 2)" text 4 1 "$deletion_prompt" \
    text 5 1 "                                  "
send_keys Return
expect text 5 1 "$run_again_prompt"
expect_score_file '"Bob",0,0,1,5,.001,2\r\n'

step "q at the run-again prompt ends the program with status 0"
answer q
expect_exit 0
expect_files DELVARO.Dat DELVARO.Dat.lock
expect_score_file '"Bob",0,0,1,5,.001,2\r\n'

echo "run again: all checks passed"
