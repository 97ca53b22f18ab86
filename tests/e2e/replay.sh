#!/usr/bin/env bash
# A session recorded in the real window on a clock the test sets (the cursor's moves, a mark and a ?, Magnetic
# Detection, a lost game's explosion, both views of the review, a name, the deletion prompt, running again,
# a second game finished, Q), then played back in an empty folder at another time of day: the same last
# picture, held until a key, exit 0 and nothing in the folder; every picture the headless playback shows
# is one the replay says the recorded session showed, in order. Then the bad files: each refused with one
# line naming the file, the line and the reason, and exit status 2.
#
# usage: replay.sh DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY REPLAY_FRAMES [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=e2e_replay
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 replay_frames=$6
output_dir=${7:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

readonly pause_prompt="Press Enter to continue. Your score has been reduced? "
readonly ended_title="DELVARO replay: ended, press a key"
replay=$work/session.replay

start_display
use_fake_clock 11:00:00
plan_games 1@11:00:00 1@11:10:00
# The walk below is made for this field: the start cell (2, 3), a mine at (2, 1).
[[ ${g1_start[*]} == "2 3" && " ${g1_mine_cells[*]} " == *" 2,1 "* ]] || fail "the plan is not the one this test walks"

step "recording: Magnetic Detection on the start cell, a mine marked, a cell queried, the cursor back"
delvaro_arguments=(--record "$replay")
start_game
start_up_with_skill 1
send_keys m
expect text 25 1 "$pause_prompt"
send_keys Return
send_keys Left Left x Right question Right

step "recording: Enter on the first mine, the explosion, both views of the review"
set_clock 11:00:20
send_keys "${g1_to_first_mine[@]}" Return
expect text 18 10 "You Lose."
expect text 28 1 "$review_exit_prompt"
send_keys Return
expect text 28 1 "                                        "
send_keys Return
expect text 28 1 "$review_continue_prompt"
send_keys x

step "recording: the name, the deletion prompt, running again"
expect text 25 1 "Name? "
answer ANN
expect text 4 1 "$deletion_prompt"
answer ""
expect text 5 1 "$run_again_prompt"
set_clock 11:10:00
answer r

step "recording: a second game, finished, another name, then Q"
start_up_with_skill 1
send_keys Down Up
set_clock 11:10:09
finish_through_review_to_name_prompt
answer BOB
expect text 5 1 "$deletion_prompt"
answer ""
expect text 6 1 "$run_again_prompt"
type_text Q
expect text 6 1 "${run_again_prompt}Q"
"$screen_check" "$shot" --save-png "$work/last-recorded.png" >/dev/null || fail "cannot keep the last picture"
send_keys Return
expect_exit 0
expect_files DELVARO.Dat DELVARO.Dat.lock
[[ $(head -n 1 "$replay") == "DELVARO replay 1" && $(tail -n 1 "$replay") == end ]] ||
    fail "the replay does not begin and end as a replay does: $(head -n 1 "$replay") ... $(tail -n 1 "$replay")"
recorded_scores=$(cat "$run_dir/DELVARO.Dat")

step "every picture of a playback is the recorded session's, in order (the headless backend hashes them)"
# The pictures the recorded session showed, as the replay wrote them down.
expect_played_as_recorded "$replay" 50 "the headless playback" "the recorded ones"

step "playback in the real window, in an empty folder at another time of day, ten times as fast"
set_clock 03:33:00
window_name='^DELVARO replay'
delvaro_arguments=(--replay "$replay" --speed 10)
start_game
playback_dir=$run_dir
for _ in $(seq 300); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$ended_title" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[[ $(xdotool getwindowname "$window") == "$ended_title" ]] || fail "the playback did not come to its end"
expect same "$work/last-recorded.png"
expect_files
send_keys space
expect_exit 0
expect_files
[[ -z $(ls -A "$playback_dir") ]] || fail "the playback left files in its folder"

step "playback beside another score file: the replay's table is the one shown, and the file is untouched"
other_dir=$work/other-folder
mkdir -p "$other_dir"
printf '"ZED",9,9,99,999,99,9999\r\n' >"$other_dir/DELVARO.Dat"
touch -d '2020-01-01 00:00:00' "$other_dir/DELVARO.Dat"
delvaro_arguments=(--replay "$replay" --speed 20)
start_game "$other_dir"
for _ in $(seq 300); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$ended_title" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[[ $(xdotool getwindowname "$window") == "$ended_title" ]] || fail "the playback beside a score file did not end"
expect same "$work/last-recorded.png"
send_keys space
expect_exit 0
expect_files DELVARO.Dat
[[ $(cat "$other_dir/DELVARO.Dat") == '"ZED",9,9,99,999,99,9999'$'\r' ]] || fail "the folder's score file changed"
[[ $(stat -c %Y "$other_dir/DELVARO.Dat") == $(date -d '2020-01-01 00:00:00' +%s) ]] ||
    fail "the folder's score file was written"

step "Esc ends a playback at once, with status 0; so does closing its window"
start_game
send_keys Escape
expect_exit 0
expect_files
start_game
close_game_window
expect_files

# Runs the game on a bad file (no window needed for those refused before one opens) and checks its one
# line on standard error and its status 2.
expect_refusal() {
    local file=$1 wanted=$2 status=0
    (cd "$work" && SDL_AUDIODRIVER=dummy "$delvaro" --replay "$file") 2>"$work/refusal.log" || status=$?
    [[ $status == 2 ]] || fail "$file: exit status $status, expected 2"
    [[ $(wc -l <"$work/refusal.log") == 1 ]] || fail "$file: not one line on standard error: $(cat "$work/refusal.log")"
    [[ $(cat "$work/refusal.log") == "$wanted" ]] ||
        fail "$file: said \"$(cat "$work/refusal.log")\", expected \"$wanted\""
}

step "bad files are refused with the file, the line and the reason, status 2"
printf '"ANN",1,0,12,95,20,2105\r\n' >"$work/scores.replay"
expect_refusal scores.replay "delvaro: scores.replay: line 1: not a DELVARO replay"
printf 'DELVARO replay 9\nscores missing\nend\n' >"$work/future.replay"
expect_refusal future.replay "delvaro: future.replay: line 1: a replay of version 9, and this game plays version 1"
: >"$work/empty.replay"
expect_refusal empty.replay "delvaro: empty.replay: line 1: empty, not a DELVARO replay"
expect_refusal missing.replay "delvaro: missing.replay: no such file"
sed '5s/^wait \([0-9]*\) \([0-9a-f]*\) .*/wait \1 \2 nonsense/' "$replay" >"$work/garbled.replay"
expect_refusal garbled.replay \
    "delvaro: garbled.replay: line 5: \"nonsense\" is not a key (one character, or character 0 and a scan code)"
# The skill answer 1 made 3: the game shows the Expert board where the recorded session showed Beginner's.
skill_line=$(awk '$1 == "wait" && $NF == "1" { print NR; exit }' "$replay")
sed "${skill_line}s/ 1\$/ 3/" "$replay" >"$work/other-skill.replay"
mismatch_line=$(awk -v after="$skill_line" 'NR > after && ($1 == "wait" || $1 == "pause" || $1 == "poll") { print NR; exit }' \
    "$work/other-skill.replay")
expect_refusal other-skill.replay \
    "delvaro: other-skill.replay: line $mismatch_line: the game showed another picture than the one recorded"

step "a replay cut short plays to its end, holds, says where it ends, and ends with status 2"
cut_at=$(grep -n '^clock 11:10:00' "$replay" | head -n 1 | cut -d: -f1)
head -n "$cut_at" "$replay" >"$work/cut.replay"
delvaro_arguments=(--replay "$work/cut.replay" --speed 20)
start_game
for _ in $(seq 300); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$ended_title" ]] && break
    sleep 0.1
done
[[ $(xdotool getwindowname "$window") == "$ended_title" ]] || fail "the cut replay did not come to its end"
send_keys space
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
done
status=0
wait "$game_pid" || status=$?
game_pid=
[[ $status == 2 ]] || fail "the cut replay ended with status $status, expected 2"
[[ $(cat "$work/game.log") == "delvaro: $work/cut.replay: line $((cut_at + 1)): the replay ends here: it was cut short" ]] ||
    fail "the cut replay said: $(cat "$work/game.log")"
[[ $recorded_scores == *'"ANN"'* && $recorded_scores == *'"BOB"'* ]] || fail "the recorded session saved no table"

echo "replay: all checks passed"
