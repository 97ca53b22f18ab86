#!/usr/bin/env bash
# delvaro --speak with its speech-dispatcher stopped (SIGSTOP) at each kind of moment: during play, at the
# deletion prompt, during the save. The game plays on at once, silent, says so in one line on standard
# error, and SIGINT, SIGTERM and SIGHUP end it as they end any game, with the table shown kept.
#
# usage: speech_stopped.sh DELVARO SCREEN_CHECK CLOSE_WINDOW SPEECH_DISPATCHER SPEECH_MODULES [OUTPUT_DIR]
set -euo pipefail

test_name=speech_stopped
delvaro=$1 screen_check=$2 close_window=$3 speech_dispatcher=$4 speech_modules=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
# shellcheck source=speech_lib.sh
source "$(dirname "$0")/speech_lib.sh"

readonly dropped="delvaro: speech-dispatcher stopped answering; the game plays on without speech"

start_speaking_game() {
    run_dir=$work/run-$RANDOM$RANDOM
    mkdir -p "$run_dir"
    # The library's autospawn runs a command that starts nothing: no service of the machine's is started.
    launch_game "$run_dir" SPEECHD_ADDRESS="unix_socket:$socket" SPEECHD_CMD=/bin/false "$delvaro" --speak
}

stop_daemon() { kill -STOP -- "-$daemon_pid"; }
resume_daemon() { kill -CONT -- "-$daemon_pid"; }

# The game ends, after the signal, with status 0 and exactly the one line about the dropped speech.
expect_end_after() {
    local signal=$1
    kill "-$signal" "$game_pid"
    await_game_end " on SIG$signal"
    [[ $game_status == 0 ]] || fail "the game ended on SIG$signal with status $game_status"
    [[ $(cat "$work/game.log") == "$dropped" ]] ||
        fail "the game's standard error:"$'\n'"$(cat "$work/game.log")"
}

# The score file holds a row for the name.
expect_row_of() {
    grep -q "^\"$1\"," "$run_dir/DELVARO.Dat" 2>/dev/null ||
        fail "no row of $1 in the score file: $(cat "$run_dir/DELVARO.Dat" 2>/dev/null)"
}

# ---------------------------------------------------------------------------------------------------------

start_speech_daemon
start_display

step "stopped during play: the cursor moves, the help comes up, SIGINT ends the game"
start_speaking_game
start_up_with_skill 1
expect_said 'Press \[H\] for Help'
stop_daemon
for _ in $(seq 10); do send_keys Right; done
send_keys Down Down x
# Long past the time a call to a working service takes: the game is still at once where the keys took it.
sleep 3
send_keys Left h
expect text 26 5 "$help_prompt"
expect_end_after INT
resume_daemon

step "stopped at the deletion prompt: SIGTERM saves the table shown and ends the game"
start_speaking_game
start_up_with_skill 1
finish_through_review_to_name_prompt
answer Cy
expect text 4 1 "$deletion_prompt"
stop_daemon
type_text "nobody"
send_keys Return
sleep 3
expect text 4 1 "$deletion_prompt"
expect_end_after TERM
expect_row_of Cy
resume_daemon

step "stopped during the save: the run-again prompt comes, SIGHUP ends the game"
start_speaking_game
start_up_with_skill 1
finish_through_review_to_name_prompt
answer Dee
expect text 4 1 "$deletion_prompt"
stop_daemon
send_keys Return
expect text 5 1 "$run_again_prompt"
expect_row_of Dee
sleep 3
answer r
expect text 26 5 "$help_prompt"
expect_end_after HUP
resume_daemon

echo "the game never waited on the stopped service, and every signal ended it as it ends any game"
