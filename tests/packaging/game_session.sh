# shellcheck shell=bash
# Shared by the packaging tests (sourced, not run): an Xvfb display of their own, the installed game started
# through its menu launcher, keys typed through XTEST with xdotool and the window read back from xwd
# screenshots by delvaro_screen_check.
#
# The caller sets: work (a temporary folder, removed by the caller), screen_check and close_window (the
# paths of delvaro_screen_check and delvaro_close_window), and calls stop_session from its EXIT trap.

: "${work:?}" "${screen_check:?}" "${close_window:?}"
xvfb_pid=
game_pid=
window=

fail() {
    echo "FAIL: $*" >&2
    if [[ -s ${work:?}/game.log ]]; then
        echo "--- the game's standard error:" >&2
        cat "$work/game.log" >&2
    fi
    exit 1
}

step() { echo "== $*"; }

stop_session() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    return 0
}

# An X display of our own, :80 to :89, whichever is free; Xvfb itself refuses one that is taken.
start_display() {
    local number
    for number in $(seq 80 89); do
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=:$number
        for _ in $(seq 100); do
            if xdotool getdisplaygeometry >/dev/null 2>&1; then return 0; fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    fail "no free X display between :80 and :89"
}

# start_game COMMAND [NAME=VALUE]...: runs COMMAND from the test's own folder with HOME set to
# $work/home, XDG_DATA_HOME unset unless given, and the further variables given; waits for the window.
# The launcher execs the game, so game_pid is the game's own process once the window is up.
start_game() {
    local command=$1
    shift
    mkdir -p "$work/home" "$work/elsewhere"
    (cd "$work/elsewhere" &&
        exec env -u XDG_DATA_HOME HOME="$work/home" SDL_AUDIODRIVER=dummy "$@" "$command") 2>"$work/game.log" &
    game_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^DELVARO$' | head -n 1) ||
        fail "the game's window did not appear"
    [[ -n $window ]] || fail "the game's window did not appear"
    # No window manager here: focus the window directly.
    xdotool windowfocus --sync "$window" || fail "cannot focus the game's window"
}

# The folder the game is running in.
game_folder() { readlink "/proc/$game_pid/cwd"; }

expect_folder() {
    local wanted=$1
    [[ -d $wanted ]] || fail "the launcher did not create $wanted"
    [[ $(game_folder) == "$wanted" ]] || fail "the game runs in $(game_folder), expected $wanted"
}

send_keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
type_text() { xdotool type --clearmodifiers --delay 40 "$1"; }

# Checks for delvaro_screen_check, retried until they hold or five seconds pass.
expect() {
    local report
    for _ in $(seq 50); do
        xwd -id "$window" -silent -out "$work/shot.xwd" || fail "cannot take a screenshot of the window"
        if report=$("$screen_check" "$work/shot.xwd" "$@" 2>&1); then return 0; fi
        sleep 0.1
    done
    fail "the window does not show what was expected:"$'\n'"$report"
}

# Waits for the game to end and checks that it ended with status 0.
expect_clean_exit() {
    local status=0
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    wait "$game_pid" || status=$?
    game_pid=
    [[ $status == 0 ]] || fail "the game ended with status $status, expected 0"
}

close_game() {
    "$close_window" "$window" || fail "cannot ask the window to close"
    expect_clean_exit
}

# One Beginner game finished at once with F and recorded under NAME, then q at the run-again prompt.
play_recorded_game() {
    local name=$1
    expect text 26 5 "Press Enter to clear Help.? "
    send_keys Return
    expect text 21 5 "Enter a number? "
    type_text 1
    send_keys Return
    expect text 30 6 "Press [H] for Help"
    type_text f
    expect text 28 1 "Press Enter to toggle between your results & actual. [X] to Exit? "
    send_keys Return
    expect no-text 28 1 "Press Enter"
    type_text x
    expect text 25 1 "Name? "
    type_text "$name"
    send_keys Return
    expect text 4 1 "To delete names from this list, enter the name [or press Enter]? "
    send_keys Return
    expect text 5 1 "   Enter [R] to run again or [Q] to quit? "
    type_text q
    send_keys Return
    expect_clean_exit
}

# The score file holds exactly one row, NAME's, as one CR LF line.
expect_score_file() {
    local file=$1 name=$2
    [[ -f $file ]] || fail "no score file $file"
    local lines
    lines=$(wc -l <"$file")
    [[ $lines == 1 ]] || fail "$file holds $lines lines, expected 1"
    grep -q "^\"$name\",[-0-9.E+,]*"$'\r'"\$" "$file" || fail "$file does not hold one CR LF row for $name: $(od -c "$file" | head -n 5)"
}
