#!/usr/bin/env bash
# Closing the real window at each place where the game waits (the explosion too), and q at once: the game ends with status 0
# every time, and its directory holds the score file whole or no file at all, never a part of one. Closed
# at the deletion prompt, the game saves the table as it stands; closed before a name is entered, it
# writes nothing.
#
# usage: close_window.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_close_window
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

start_display
use_fake_clock 13:00:00
# Every case is the first game of a run of its own, on the same clock: the same field each time.
plan_games 1@13:00:00
((g1_mines > 0)) || fail "the plan has no mine to explode"

# A fresh run at 13:00:00, played up to the Beginner board.
start_playing() {
    set_clock 13:00:00
    start_game "$@"
    start_up_with_skill 1
}

# F at once (after SECONDS seconds of play on the clock), then the review up to the name prompt.
finish_to_name_prompt() {
    set_clock "13:00:0$1"
    send_keys f
    expect text 28 1 "$review_exit_prompt"
    send_keys Return
    expect text 1 1 "$(summary_line "$g1_mines" 0 0 1)"
    send_keys x
    expect text 25 1 "Name? "
}

step "closed at the help panel of start-up"
set_clock 13:00:00
start_game
expect text 26 5 "$help_prompt"
close_game_window
expect_files

step "closed at the skill prompt"
start_game
expect text 26 5 "$help_prompt"
send_keys Return
expect text 21 5 "$skill_prompt"
close_game_window
expect_files

step "closed during play"
start_playing
close_game_window
expect_files

step "closed at the help panel during play"
start_playing
send_keys h
expect text 26 5 "$help_prompt"
close_game_window
expect_files

step "closed at the pause of Magnetic Detection"
start_playing
send_keys m
expect text 25 1 "Press Enter to continue. Your score has been reduced? "
close_game_window
expect_files

step "closed during the explosion"
start_playing
send_keys "${g1_to_first_mine[@]}" Return
expect text 18 10 "You Lose."
close_game_window
expect_files

step "closed at the review's first prompt"
start_playing
send_keys f
expect text 28 1 "$review_exit_prompt"
close_game_window
expect_files

step "closed while the review toggles between its views"
start_playing
send_keys f
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 1 1 "$(summary_line "$g1_mines" 0 0 1)"
send_keys Return
expect text 28 1 "$review_continue_prompt"
close_game_window
expect_files

step "closed at the name prompt, a name half typed: nothing is written"
start_playing
finish_to_name_prompt 5
type_text "Half"
expect text 25 1 "Name? Half"
close_game_window
expect_files

step "closed at the deletion prompt after a deletion: the table is saved as it stands"
# A score file from an earlier run, which the game reads at start-up.
seeded=$work/seeded
mkdir -p "$seeded"
printf '"Ann",2,0,20,100,34,3400\r\n"Bob",1,1,9,60,15,2500\r\n' >"$seeded/DELVARO.Dat"
start_playing "$seeded"
finish_to_name_prompt 5
answer Cy
# Finished with score 0, not won: -1 point over 5 seconds, a rating of -2000, under the two rows read.
expect text 3 1 "$(table_row 1 Ann 2 0 20 100 34 3400)" text 4 1 "$(table_row 2 Bob 1 1 9 60 15 2500)" \
    text 5 1 "$(table_row 3 Cy 0 0 0 5 -1 -2000)" text 6 1 "$deletion_prompt"
answer ann
expect text 3 1 "$(table_row 1 Bob 1 1 9 60 15 2500)" text 4 1 "$(table_row 2 Cy 0 0 0 5 -1 -2000)" \
    text 5 1 "$deletion_prompt"
close_game_window
expect_files DELVARO.Dat DELVARO.Dat.lock
expect_score_file '"Bob",1,1,9,60,15,2500\r\n"Cy",0,0,0,5,-1,-2000\r\n'

step "closed at the run-again prompt: the game's record is already whole in the file"
start_playing
finish_to_name_prompt 3
answer Dee
expect text 4 1 "$deletion_prompt"
send_keys Return
expect text 5 1 "$run_again_prompt"
close_game_window
expect_files DELVARO.Dat DELVARO.Dat.lock
expect_score_file '"Dee",0,0,0,3,-1,-3334\r\n'

step "q at once: straight to the run-again prompt, which q answers; no file"
start_playing
send_keys q
expect text 30 24 "$run_again_prompt"
answer q
expect_exit 0
expect_files

echo "closing the window: all checks passed"
