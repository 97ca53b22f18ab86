#!/usr/bin/env bash
# Every way the program ends, at every place where it waits, many times over and side by side: the window
# closed at each prompt, q and Q at the run-again prompt, SIGTERM. Each run must end with status 0 and
# leave nothing on standard error (no X error from the window's teardown above all), the first time.
#
# usage: exit_status.sh DELVARO SCREEN_CHECK CLOSE_WINDOW [OUTPUT_DIR]
#   DELVARO_EXIT_WORKERS  sessions side by side, each on a display of its own (default 4)
#   DELVARO_EXIT_ROUNDS   rounds of every ending in each session (default 3)
set -euo pipefail
export LC_ALL=C.UTF-8

delvaro=$1 screen_check=$2 close_window=$3 output_dir=${4:-}
workers=${DELVARO_EXIT_WORKERS:-4}
rounds=${DELVARO_EXIT_ROUNDS:-3}
worker=${DELVARO_EXIT_WORKER:-}
test_name=e2e_exit_status${worker:+-$worker}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

endings=(help_panel skill_prompt play help_in_play magnetic_pause review name_prompt deletion_prompt
    run_again_prompt q_at_once q_after_game sigterm)

# Start-up through F at once, the review and its real layout, to the name prompt.
to_name_prompt() {
    start_game
    start_up_with_skill 1
    finish_through_review_to_name_prompt
}

# An empty name records nothing; the run-again prompt follows.
to_run_again_prompt() {
    to_name_prompt
    send_keys Return
    expect text 26 1 "$run_again_prompt"
}

end_at() {
    case $1 in
    help_panel)
        start_game
        expect text 26 5 "$help_prompt"
        close_game_window
        ;;
    skill_prompt)
        start_game
        expect text 26 5 "$help_prompt"
        send_keys Return
        expect text 21 5 "$skill_prompt"
        close_game_window
        ;;
    play)
        start_game
        start_up_with_skill 1
        close_game_window
        ;;
    help_in_play)
        start_game
        start_up_with_skill 1
        send_keys h
        expect text 26 5 "$help_prompt"
        close_game_window
        ;;
    magnetic_pause)
        start_game
        start_up_with_skill 1
        send_keys m
        expect text 25 1 "Press Enter to continue. Your score has been reduced? "
        close_game_window
        ;;
    review)
        start_game
        start_up_with_skill 1
        send_keys f
        expect text 28 1 "$review_exit_prompt"
        close_game_window
        ;;
    name_prompt)
        to_name_prompt
        close_game_window
        expect_files
        ;;
    deletion_prompt)
        to_name_prompt
        answer Cy
        expect text 4 1 "$deletion_prompt"
        close_game_window
        expect_files DELVARO.Dat DELVARO.Dat.lock
        ;;
    run_again_prompt)
        to_run_again_prompt
        close_game_window
        ;;
    q_at_once)
        start_game
        start_up_with_skill 1
        send_keys q
        expect text 30 24 "$run_again_prompt"
        answer q
        expect_exit 0
        ;;
    q_after_game)
        to_run_again_prompt
        answer Q
        expect_exit 0
        ;;
    sigterm)
        start_game
        expect text 26 5 "$help_prompt"
        kill -TERM "$game_pid"
        expect_exit 0
        ;;
    esac
}

if [[ -n $worker ]]; then
    start_display
    for round in $(seq "$rounds"); do
        for ending in "${endings[@]}"; do
            step "session $worker, round $round: ended at $ending"
            end_at "$ending"
        done
    done
    echo "session $worker: ${#endings[@]} endings x $rounds rounds, every one with status 0 and a quiet stderr"
    exit 0
fi

step "$workers sessions side by side, each ending the program $((${#endings[@]} * rounds)) times"
pids=()
for number in $(seq "$workers"); do
    DELVARO_EXIT_WORKER=$number bash "$0" "$@" >"$work/session-$number.log" 2>&1 &
    pids+=($!)
done
failed=0
for number in $(seq "$workers"); do
    if wait "${pids[$((number - 1))]}"; then
        tail -n 1 "$work/session-$number.log"
    else
        failed=$((failed + 1))
        echo "--- session $number failed:" >&2
        tail -n 40 "$work/session-$number.log" >&2
    fi
done
((failed == 0)) || fail "$failed of $workers sessions saw an ending that was not clean"
echo "exit status: $((workers * rounds * ${#endings[@]})) endings, all with status 0 and nothing on stderr"
