#!/usr/bin/env bash
# delvaro --speak in a real window, heard through a real speech-dispatcher of the test's own: its runtime
# folder and configuration in the test's folder, the generic output module writing each message it is
# asked to say as a line of a file. The screen is the same as without speech.
#
# usage: speech.sh DELVARO SCREEN_CHECK CLOSE_WINDOW SPEECH_DISPATCHER SPEECH_MODULES [OUTPUT_DIR]
set -euo pipefail

test_name=speech
delvaro=$1 screen_check=$2 close_window=$3 speech_dispatcher=$4 speech_modules=$5 output_dir=${6:-}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

# shellcheck source=speech_lib.sh
source "$(dirname "$0")/speech_lib.sh"

# ---------------------------------------------------------------------------------------------------------

start_speech_daemon
start_display

step "delvaro --speak says start-up's lines as it prints them"
run_dir=$work/run-game
mkdir -p "$run_dir"
# The library's autospawn runs a command that starts nothing: no service of the machine's is ever started.
launch_game "$run_dir" SPEECHD_ADDRESS="unix_socket:$socket" SPEECHD_CMD=/bin/false "$delvaro" --speak
expect text 18 5 "Traverse the Mine Field with the arrow keys." 15 text 26 5 "Press Enter to clear Help.? " 15
expect_said 'DELVARO \(Version 1\.1, 22 January 1993\)'
expect_said 'Traverse the Mine Field with the arrow keys\.'
expect_said 'Press Enter to clear Help\.\?'

step "the skill prompt, the typed answer and the board"
send_keys Return
expect_said 'Enter a number\?'
type_text "1"
expect_said '1'
send_keys Return
expect_said 'Board of 6 rows by 12 columns'
expect_said 'covered, row [1-6], column ([1-9]|1[0-2])'
expect_said 'F3 the cells around, F4 the row, F5 the column, F6 the score and time, F2 repeats'
expect_said 'Press \[H\] for Help'
expect_text 30 6 "Press [H] for Help"

step "F2 says the last line again with the cursor's place"
lines_before=$(wc -l <"$said")
send_keys F2
for _ in $(seq 200); do
    [[ $(wc -l <"$said") -ge $((lines_before + 2)) ]] && break
    sleep 0.05
done
repeated=$(tail -n 2 "$said")
[[ $repeated =~ ^Press\ \[H\]\ for\ Help$'\n'covered,\ row\ [1-6],\ column\ [0-9]+$ ]] ||
    fail "F2 said:"$'\n'"$repeated"
expect_text 30 6 "Press [H] for Help"

step "closing the window ends the game with status 0 and nothing on standard error"
close_game_window
