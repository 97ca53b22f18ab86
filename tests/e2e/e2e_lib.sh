# Shared steps of the real-window tests, sourced by each of them and by the packaging tests: an Xvfb
# display of the test's own, the game started in a fresh directory (optionally on a clock the test sets),
# keys typed through XTEST with xdotool, screenshots taken with xwd and checked by delvaro_screen_check,
# and the score file's bytes.
#
# The sourcing script sets before it sources this file:
#   test_name      names the failure screenshot, OUTPUT_DIR/<test_name>-failed.png
#   delvaro, screen_check, close_window   the programs; output_dir may be empty
#   faketime_library (optional)           libfaketime.so.1, for use_fake_clock
#   field_plan (whole games only)         delvaro_field_plan, for plan_games and expect_view
#   replay_frames (replays only)          delvaro_replay_frames, for expect_played_as_recorded
#   window_name (optional)                the window's title as a pattern, when it is not DELVARO alone
#   delvaro_arguments (optional array)    the game's arguments for start_game
# and then calls start_display once. A script that starts the game otherwise than start_game does (through
# an installed launcher, say) leaves delvaro unset and calls launch_game itself; one that sets an EXIT trap
# of its own calls stop_session and removes $work in it.
# shellcheck shell=bash

# shellcheck source=../../scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-e2e.XXXXXX")
shot=$work/shot.xwd
xvfb_pid=
game_pid=
window=
run_dir=
clock_file=
delvaro_arguments=()

# Ends the game and the display, if they are still running.
stop_session() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    return 0
}

e2e_cleanup() {
    stop_session
    rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -n ${output_dir:-} && -s $shot ]]; then
        "$screen_check" "$shot" --save-png "$output_dir/$test_name-failed.png" >/dev/null 2>&1 &&
            echo "the last screenshot is in $output_dir/$test_name-failed.png" >&2
    fi
    if [[ -s $work/game.log ]]; then
        echo "--- the game's standard error:" >&2
        cat "$work/game.log" >&2
    fi
    exit 1
}

step() { echo "== $*"; }

# The characters beyond ASCII that the tests type, bound to keys of their own before any game starts (see
# prepare_keyboard). A test that types another one adds it here.
readonly typed_keysyms=("eacute Eacute" "udiaeresis Udiaeresis" "ntilde Ntilde" "sterling")
readonly typed_characters="éÉüÜñÑ£"

# An X display of our own (scripts/xvfb.sh), so that tests running side by side never meet on one display.
start_display() {
    # The Windows build's tests under Wine share the run's one display (scripts/windows.sh names it), since
    # every Wine program of a prefix draws on the display of the prefix's desktop.
    if [[ -n ${DELVARO_E2E_DISPLAY:-} ]]; then
        export DISPLAY=$DELVARO_E2E_DISPLAY
        prepare_keyboard
        return 0
    fi
    start_own_display "$work" xvfb_pid || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    for _ in $(seq 100); do
        if xdotool getdisplaygeometry >/dev/null 2>&1; then
            prepare_keyboard
            return 0
        fi
        sleep 0.05
    done
    fail "the display $DISPLAY does not answer"
}

# The keyboard as the tests need it before the game reads its map. Every character a test types is on a
# key of its own: xdotool would otherwise bind a missing one to a spare key for the moment it types it, and
# take the binding away again before a busy game has looked the key up. No key repeats: a key held down
# while the machine is busy must not become two.
prepare_keyboard() {
    local keysyms
    for keysyms in "${typed_keysyms[@]}"; do
        xmodmap -e "keycode any = $keysyms" || fail "cannot bind $keysyms to a key"
    done
    xset r off || fail "cannot turn key repeat off"
}
# From now on the game runs on a stopped wall clock that only set_clock moves: libfaketime reads the
# timestamp file at every reading of the time. The monotonic clock, which SDL paces itself by, stays real.
use_fake_clock() {
    [[ -n ${faketime_library:-} && -r $faketime_library ]] || fail "libfaketime is not installed"
    clock_file=$work/clock
    set_clock "${1:-00:00:00}"
}

# The time of day the game reads from now on, HH:MM:SS (in UTC, which the game is given as its zone).
set_clock() {
    [[ -n $clock_file ]] || fail "set_clock without use_fake_clock"
    # The absolute form without "@" stops the clock there; the "@" form would let it run on from that
    # moment, and the hundredths it read would change the seed and so the field. Replaced whole, so the
    # game never reads a half-written timestamp.
    printf '2026-12-21 %s\n' "$1" >"$clock_file.new"
    mv -f "$clock_file.new" "$clock_file"
}

# Starts the game in a fresh directory of its own (run_dir; its score file lands there), or in the
# directory given, and waits for its window.
start_game() {
    run_dir=${1:-$work/run-$RANDOM$RANDOM}
    mkdir -p "$run_dir"
    local clock_environment=()
    if [[ -n $clock_file ]]; then
        clock_environment=(LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$clock_file"
            FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC)
    fi
    launch_game "$run_dir" "${clock_environment[@]}" "$delvaro" "${delvaro_arguments[@]}"
}

# launch_game DIR [ENV_ARGUMENT]... COMMAND [ARG]...: runs COMMAND through env (so with the options and
# NAME=VALUE settings given before it) in DIR, without sound, its standard error in game.log; game_pid is
# that process, which must exec the game in the end. Waits for the game's window and focuses it.
launch_game() {
    local dir=$1
    shift
    (cd "$dir" && export SDL_AUDIODRIVER=dummy && exec env "$@") 2>"$work/game.log" &
    game_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name "${window_name:-^DELVARO\$}" | head -n 1) ||
        fail "the game's window did not appear"
    [[ -n $window ]] || fail "the game's window did not appear"
    # No window manager here: focus the window directly (windowactivate would need one).
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the game's window"
}

# Plays REPLAY headless (delvaro_replay_frames) and checks that it shows the pictures the replay wrote down,
# each once however many times it was shown in a row, at least MINIMUM of them, and ends held on the last.
# PLAYBACK and RECORDED name the two sides in the failures.
# usage: expect_played_as_recorded REPLAY MINIMUM PLAYBACK RECORDED
expect_played_as_recorded() {
    local replay=$1 minimum=$2 playback=$3 recorded=$4
    awk '$1 == "wait" || $1 == "poll" { print $3 } $1 == "pause" { print $4 }' "$replay" | uniq \
        >"$work/recorded-frames"
    "$replay_frames" play "$replay" >"$work/played-frames" ||
        fail "$playback: $(tail -n 1 "$work/played-frames")"
    [[ $(tail -n 1 "$work/played-frames") == held ]] || fail "$playback did not end held"
    sed '$d' "$work/played-frames" >"$work/played-frames-only"
    (($(wc -l <"$work/recorded-frames") > minimum)) || fail "the replay holds too few pictures"
    # The recording's list has the picture of every wait; the playback's ends with the held picture, the
    # last shown, which is that of the last wait.
    cmp -s "$work/recorded-frames" "$work/played-frames-only" ||
        fail "$playback's pictures are not $recorded: $(diff "$work/recorded-frames" "$work/played-frames-only" | head -n 5)"
}

# Waits up to ten seconds for the game to end (failing with "the game did not end" and the words given) and
# sets game_status to its exit status.
await_game_end() {
    for _ in $(seq 200); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end${1:-}"
    game_status=0
    wait "$game_pid" || game_status=$?
    game_pid=
}

# Waits for the game to end and checks its exit status; its standard error, which is kept for the game's
# own messages, must be empty.
expect_exit() {
    local wanted=$1
    await_game_end
    [[ $game_status == "$wanted" ]] || fail "the game ended with status $game_status, expected $wanted"
    [[ ! -s $work/game.log ]] || fail "the game wrote on its standard error"
}

# Asks the window to close as a window manager would; the game must end at once with status 0.
close_game_window() {
    "$close_window" "$window" || fail "cannot ask the window to close"
    expect_exit 0
}

# Keys by X key name (Return, BackSpace, Up, x, question, F11, alt+Return, ...), typed through XTEST.
send_keys() { [[ $# -eq 0 ]] || xdotool key --clearmodifiers --delay 40 "$@"; }
# Text as typed characters: printable ASCII, or one of typed_characters, which prepare_keyboard put on keys.
type_text() {
    # Characters, not bytes: the test's text is UTF-8.
    local LC_ALL=C.UTF-8 rest=$1 character index
    for ((index = 0; index < ${#typed_characters}; index++)); do
        character=${typed_characters:index:1}
        rest=${rest//"$character"/}
    done
    if LC_ALL=C grep -q '[^ -~]' <<<"$rest"; then
        fail "type_text \"$1\": a character that is not on the test display's keyboard (add it to typed_keysyms)"
    fi
    xdotool type --clearmodifiers --delay 40 "$1"
}
# A typed answer and Enter.
answer() {
    [[ -z $1 ]] || type_text "$1"
    send_keys Return
}

screenshot() { xwd -id "$window" -silent -out "$shot" || fail "cannot take a screenshot of the window"; }

# With DELVARO_E2E_SHOTS set to a folder, every screenshot that passed its checks is kept there as a PNG,
# numbered in order, for a person to look through.
shot_count=0
keep_shot() {
    [[ -n ${DELVARO_E2E_SHOTS:-} ]] || return 0
    shot_count=$((shot_count + 1))
    mkdir -p "$DELVARO_E2E_SHOTS"
    "$screen_check" "$shot" --save-png "$(printf '%s/%s-%03d.png' "$DELVARO_E2E_SHOTS" "$test_name" "$shot_count")" \
        >/dev/null 2>&1 || true
}

# Checks for delvaro_screen_check (text ROW COL TEXT [COLOUR], no-text ROW COL TEXT, glyph ..., pixel X Y
# COLOUR), retried until they hold or ten seconds pass: the game draws in its own time after a key.
expect() {
    local report deadline=$((SECONDS + 10))
    while true; do
        screenshot
        if report=$("$screen_check" "$shot" "$@" 2>&1); then
            keep_shot
            return 0
        fi
        ((SECONDS < deadline)) || break
        sleep 0.1
    done
    fail "the window does not show what was expected:"$'\n'"$report"
}
expect_text() { expect text "$@"; }
expect_pixel() { expect pixel "$@"; }

window_size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# The score file must hold exactly these bytes (printf format, e.g. '"ANN",1,0,12,95,20,2105\r\n').
expect_score_file() {
    local expected=$work/expected.Dat
    # shellcheck disable=SC2059
    printf "$1" >"$expected"
    [[ -f $run_dir/DELVARO.Dat ]] || fail "no score file was written"
    if ! cmp -s "$expected" "$run_dir/DELVARO.Dat"; then
        echo "expected:" >&2
        od -An -c "$expected" >&2
        echo "found:" >&2
        od -An -c "$run_dir/DELVARO.Dat" >&2
        fail "the score file does not hold the expected bytes"
    fi
}

# The run directory holds exactly these files (none when no name is given): no partial file, no temporary
# file left behind by a save. A save leaves its lock file, DELVARO.Dat.lock, beside the score file.
expect_files() {
    local found wanted
    found=$(cd "$run_dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
    wanted=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')
    [[ $found == "$wanted" ]] || fail "the game's directory holds [$found], expected [$wanted]"
}

# ---------------------------------------------------------------------------------------------------------
# Whole games. The scripts that play them set field_plan (delvaro_field_plan) too.

plan_specs=()

# Lays the run's games in advance, one SKILL@HH:MM:SS a game in the order played, and sets the gN_...
# variables of delvaro_field_plan (the plan is printed to the log).
plan_games() {
    local plan
    plan_specs=("$@")
    plan=$("$field_plan" "$@") || fail "delvaro_field_plan $*"
    echo "$plan" | grep '^#'
    eval "$plan"
}

# The checks that a review view shows for game N of the plan: expect_view actual|player N [R,C=STATE...].
expect_view() {
    local kind=$1 game=$2 checks
    shift 2
    mapfile -t checks < <("$field_plan" view "$kind" "$game" "$@" -- "${plan_specs[@]}") ||
        fail "delvaro_field_plan view $kind $game $*"
    ((${#checks[@]} > 0)) || fail "no checks for the $kind view"
    expect "${checks[@]}"
}

# Pixel centre of a board cell.
cell_x() { echo $((36 + 16 * ($1 - 1))); }
cell_y() { echo $((39 + 16 * ($1 - 1))); }
# Text position of a board cell.
cell_text_row() { echo $(($1 + 2)); }
cell_text_column() { echo $((2 * $1 + 3)); }

# A whole number as the game prints it: the sign position (blank or -), the digits, a trailing blank.
number_text() {
    if (($1 < 0)); then echo "$1 "; else echo " $1 "; fi
}

# The whole part of A / B, toward minus infinity.
floor_div() {
    local quotient=$(($1 / $2))
    if (($1 % $2 != 0 && (($1 < 0) != ($2 < 0)))); then quotient=$((quotient - 1)); fi
    echo "$quotient"
}

# The review's summary line: mines, mines marked, score, skill level.
summary_line() {
    local line
    line="$(number_text "$1") Mines. You found$(number_text "$2")"
    (($2 != $3)) && line+="  Score reduced to$(number_text "$3")"
    echo "$line  Skill level $(number_text "$4")"
}

score_field() { echo "Score$(number_text "$1")"; }

# A row of the score table's screen as printed: the row number, the name up to the next zone (columns 1,
# 15, 29, 43, 57, 71), WIN, LOSS and FOUND with their spacers, then TIME and POINTS each up to the next zone,
# then AVG. NAME is counted in characters (the scripts run in a UTF-8 locale).
table_row() {
    local row=$1 name=$2 line
    line="$(number_text "$row")$name"
    pad_to_zone() {
        local column=$((${#line} + 1)) zone
        for zone in 15 29 43 57 71; do
            if ((zone > column)); then break; fi
        done
        line+=$(printf '%*s' $((zone - column)) '')
    }
    pad_to_zone
    line+="$(number_text "$3")   $(number_text "$4")    $(number_text "$5")   $(number_text "$6")"
    pad_to_zone
    line+="$(number_text "$7")"
    pad_to_zone
    echo "$line$(number_text "$8")"
}

readonly help_prompt="Press Enter to clear Help.? "
readonly skill_prompt="Enter a number? "
readonly review_exit_prompt="Press Enter to toggle between your results & actual. [X] to Exit? "
readonly review_continue_prompt="Press Enter to toggle between your results & actual. [X] to Continue"
readonly deletion_prompt="To delete names from this list, enter the name [or press Enter]? "
readonly run_again_prompt="   Enter [R] to run again or [Q] to quit? "
readonly table_title="                            DELVARO"
readonly table_header="   NAME        WIN   LOSS   FOUND  TIME    POINTS         AVG"

# From the start-up help through the skill prompt to the board of the answer.
start_up_with_skill() {
    expect text 18 5 "Traverse the Mine Field with the arrow keys." text 26 5 "$help_prompt"
    send_keys Return
    expect text 20 5 "(1)Beginner, (2)Novice, (3)Expert" text 21 5 "$skill_prompt"
    answer "$1"
    expect text 30 6 "Press [H] for Help" no-text 21 5 "$skill_prompt"
}

# F on the board, then through the review (Enter to the real layout, X) to the name prompt.
finish_through_review_to_name_prompt() {
    send_keys f
    expect text 28 1 "$review_exit_prompt"
    send_keys Return
    expect no-text 28 1 "Press Enter"
    send_keys x
    expect text 25 1 "Name? "
}
