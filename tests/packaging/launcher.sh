#!/usr/bin/env bash
# The menu launcher, installed under a prefix of its own (with a blank and a quote in it): it makes the
# player's folder, starts the installed game there whatever folder it is started from, and the game keeps
# its score file in it.
#
# usage: launcher.sh BUILD_DIR SCREEN_CHECK CLOSE_WINDOW
set -euo pipefail

test_name=packaging_launcher
build=$1
screen_check=$2
close_window=$3

# shellcheck source=tests/packaging/game_session.sh
source "$(dirname "$0")/game_session.sh"

prefix="$work/the player's games"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"
launcher=$prefix/bin/delvaro-launcher
[[ -x $launcher ]] || fail "no launcher at $launcher"

step "the launcher names the game by its absolute path under the prefix"
grep -qxF "exec '$work/the player'\\''s games/bin/delvaro' \"\$@\"" "$launcher" ||
    fail "the launcher does not exec the installed game:"$'\n'"$(cat "$launcher")"

start_display
default_folder=$work/home/.local/share/delvaro

step "first start without XDG_DATA_HOME: the launcher makes ~/.local/share/delvaro and the game runs there"
start_game_through "$launcher"
expect_folder "$default_folder"

step "a game played to the end leaves its score file in that folder and nowhere else"
play_recorded_game Tester
expect_score_row "$default_folder/DELVARO.Dat" Tester
[[ ! -e $work/elsewhere/DELVARO.Dat ]] || fail "the score file landed in the folder the launcher was started from"

step "the next start finds the folder there already"
start_game_through "$launcher"
expect_folder "$default_folder"
close_game_window
expect_score_row "$default_folder/DELVARO.Dat" Tester

step "XDG_DATA_HOME, blanks and all, takes the folder elsewhere"
start_game_through "$launcher" XDG_DATA_HOME="$work/data home"
expect_folder "$work/data home/delvaro"
close_game_window

step "a relative XDG_DATA_HOME does not count"
start_game_through "$launcher" XDG_DATA_HOME=relative/data
expect_folder "$default_folder"
close_game_window
[[ ! -e $work/elsewhere/relative ]] || fail "the launcher made a folder under a relative XDG_DATA_HOME"

step "without HOME the launcher stops with a message instead of starting the game"
status=0
env -u HOME -u XDG_DATA_HOME timeout 10 "$launcher" 2>"$work/no-home.log" || status=$?
[[ $status != 0 && $status != 124 ]] || fail "the launcher without HOME ended with status $status"
grep -q HOME "$work/no-home.log" || fail "the launcher without HOME said: $(cat "$work/no-home.log")"

echo "launcher: all checks passed"
