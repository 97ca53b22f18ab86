# shellcheck shell=bash
# Shared by the packaging tests (sourced, not run): the real-window steps of the e2e tests (an Xvfb display
# of their own, keys typed through XTEST, screenshots checked by delvaro_screen_check, the game's exit
# status), with the installed game started through its menu launcher in a home folder of the test's own.
#
# The caller sets test_name, screen_check and close_window (the paths of delvaro_screen_check and
# delvaro_close_window) before it sources this file. The test's temporary folder, work, comes from
# e2e_lib.sh and is removed at exit; a caller with an EXIT trap of its own calls stop_session and removes
# $work in it.

: "${test_name:?}" "${screen_check:?}" "${close_window:?}"
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

# start_game_through COMMAND [NAME=VALUE]...: runs COMMAND from a folder of its own with HOME set to
# $work/home, XDG_DATA_HOME unset unless given, and the further variables given; waits for the window.
# The launcher execs the game, so game_pid is the game's own process once the window is up.
start_game_through() {
    local command=$1
    shift
    mkdir -p "$work/home" "$work/elsewhere"
    launch_game "$work/elsewhere" -u XDG_DATA_HOME HOME="$work/home" "$@" "$command"
}

# The folder the game is running in.
game_folder() { readlink "/proc/$game_pid/cwd"; }

expect_folder() {
    local wanted=$1
    [[ -d $wanted ]] || fail "the launcher did not create $wanted"
    [[ $(game_folder) == "$wanted" ]] || fail "the game runs in $(game_folder), expected $wanted"
}

# One Beginner game finished at once with F and recorded under NAME, then q at the run-again prompt.
play_recorded_game() {
    start_up_with_skill 1
    finish_through_review_to_name_prompt
    answer "$1"
    expect text 4 1 "$deletion_prompt"
    send_keys Return
    expect text 5 1 "$run_again_prompt"
    answer q
    expect_exit 0
}

# FILE holds exactly one row, NAME's, as one CR LF line. Its time and points are those of a real clock,
# so only the row's form is checked.
expect_score_row() {
    local file=$1 name=$2
    [[ -f $file ]] || fail "no score file $file"
    local lines
    lines=$(wc -l <"$file")
    [[ $lines == 1 ]] || fail "$file holds $lines lines, expected 1"
    grep -q "^\"$name\",[-0-9.E+,]*"$'\r'"\$" "$file" || fail "$file does not hold one CR LF row for $name: $(od -c "$file" | head -n 5)"
}
