#!/usr/bin/env bash
# The Windows build against the Linux one, under Wine in Xvfb. Their first screens are the same, pixel for
# pixel, and so are the Linux build's screens of a whole game played by the same keys on the same clock
# through replays across the two systems: a session recorded by the Linux build (the replay tests'
# scripted one, headless) plays back in the Windows build's real window to its end: the playback refuses any
# picture other than the recorded one, so its end, held, with status 0 and nothing on standard error, says
# every picture matched. Then a session recorded in the Windows build under a file name outside every code
# page plays back on Linux picture for picture, and the replay file holds LF line ends only.
#
# usage: replay_across.sh WINE_DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY REPLAY_FRAMES
#                         LINUX_DELVARO [OUTPUT_DIR]
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=windows_replay_across
delvaro=$1 screen_check=$2 close_window=$3 field_plan=$4 faketime_library=$5 replay_frames=$6
linux_delvaro=$7 output_dir=${8:-}
# shellcheck source=../e2e/e2e_lib.sh
source "$(dirname "$0")/../e2e/e2e_lib.sh"
readonly ended_title="DELVARO replay: ended, press a key"

# Waits until the playback's window says it has ended, or the game has.
wait_for_end() {
    for _ in $(seq 600); do
        [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$ended_title" ]] && return 0
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the playback did not come to its end"
}

start_display

step "the first screen is the Linux build's, pixel for pixel"
windows_delvaro=$delvaro
delvaro=$linux_delvaro
start_game
expect text 26 5 "$help_prompt"
"$screen_check" "$shot" --save-png "$work/linux-first.png" >/dev/null || fail "cannot keep the Linux screen"
close_game_window
delvaro=$windows_delvaro
start_game
expect same "$work/linux-first.png"
close_game_window

step "recorded on Linux, played back on Windows: every picture as recorded"
linux_replay=$work/linux.replay
"$replay_frames" record "$linux_replay" >/dev/null || fail "the Linux build could not record its session"
window_name='^DELVARO replay'
delvaro_arguments=(--replay "$linux_replay" --speed 1000)
start_game
wait_for_end
send_keys space
expect_exit 0
expect_files

step "recorded on Windows under a name outside every code page, played back on Linux picture for picture"
use_fake_clock 12:00:00
plan_games 1@12:00:00
windows_replay="$work/Pelaaja Ääkkönen 雪☃.replay"
window_name='^DELVARO$'
delvaro_arguments=(--record "$windows_replay")
start_game
start_up_with_skill 1
send_keys Right Left x question
finish_through_review_to_name_prompt
answer WINE
expect text 4 1 "$deletion_prompt"
answer ""
expect text 5 1 "$run_again_prompt"
answer Q
expect_exit 0
[[ -f $windows_replay ]] || fail "no replay under the name asked for: $(ls "$work")"
! grep -q $'\r' "$windows_replay" || fail "the replay file holds a CR: written in text mode"
expect_played_as_recorded "$windows_replay" 10 "the Linux playback of the Windows recording" "the Windows ones"

echo "replays across systems: all checks passed"
