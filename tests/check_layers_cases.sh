#!/usr/bin/env bash
# The layer check on small trees: each case is one source file with one include line (or one line of links),
# and whether the check must let it pass or refuse it. The refusals are the rules the layers are made of.
#
# usage: check_layers_cases.sh CHECK_LAYERS
set -euo pipefail
check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# file | include line | pass or refuse
cases=(
    'src/minefield/Minefield.cpp|#include "platform/Random.h"|pass'
    'src/minefield/Minefield.cpp|#include "flow/Game.h"|refuse'
    'src/minefield/Minefield.cpp|#include "board/Cells.h"|refuse'
    'src/board/Cells.cpp|#include "minefield/Minefield.h"|pass'
    'src/board/Cells.cpp|#include "results/GameRules.h"|refuse'
    'src/results/GameRules.cpp|#include "outcome/GameOutcome.h"|pass'
    'src/results/GameRules.cpp|#include "scores/ScoreTable.h"|refuse'
    'src/scores/ScoreTable.h|#include "outcome/GameOutcome.h"|pass'
    'src/scores/ScoreTable.h|#include "results/GameRules.h"|refuse'
    'src/scores/ScoreFile.cpp|#include "board/Cells.h"|refuse'
    'src/outcome/GameOutcome.h|#include "platform/Screen.h"|refuse'
    'src/flow/Program.cpp|#include "scores/ScoreUpdate.h"|pass'
    'src/flow/Program.cpp|#include "platform/sdl/SdlBackend.h"|refuse'
    'src/platform/Screen.cpp|#include "minefield/Minefield.h"|refuse'
    'src/platform/Screen.cpp|#include "platform/sdl/WindowLayout.h"|refuse'
    'src/platform/sdl/SdlBackend.cpp|#include "platform/Screen.h"|pass'
    'src/platform/sdl/SdlBackend.cpp|#include "flow/Program.h"|refuse'
    'src/platform/web/WebBackend.cpp|#include "board/Cells.h"|refuse'
    'src/platform/web/WebMain.cpp|#include "flow/Program.h"|refuse'
    'src/platform/web/WebBackend.cpp|#include "scores/ScoreFile.h"|refuse'
    'src/platform/sdl/SdlBackend.cpp|#include "platform/replay/ReplayFormat.h"|refuse'
    'src/platform/replay/PlaybackBackend.cpp|#include "platform/Screen.h"|pass'
    'src/platform/replay/PlaybackBackend.cpp|#include "flow/Program.h"|refuse'
    'src/platform/replay/PlaybackBackend.cpp|#include "scores/ScoreFile.h"|refuse'
    'src/platform/replay/PlaybackBackend.cpp|#include "platform/sdl/SdlBackend.h"|refuse'
    'src/platform/replay/RecordingBackend.cpp|#include <SDL.h>|refuse'
    'src/platform/replay/RecordingBackend.cpp|#include <emscripten.h>|refuse'
    'src/minefield/Minefield.cpp|#include "platform/replay/ReplayFormat.h"|refuse'
    'src/app/DesktopMain.cpp|#include "flow/Program.h"|pass'
    'src/app/DesktopMain.cpp|#include "platform/replay/PlaybackBackend.h"|pass'
    'src/app/WebMain.cpp|#include "platform/web/WebBackend.h"|pass'
    'src/app/DesktopMain.cpp|#include "Version.h"|pass'
    'src/app/WebMain.cpp|#include <emscripten.h>|refuse'
    'src/flow/Program.cpp|#include "app/CommandLine.h"|refuse'
    'tests/replay/PlaybackTest.cpp|#include "platform/replay/PlaybackBackend.h"|pass'
    'tests/replay/PlaybackTest.cpp|#include "platform/sdl/SdlBackend.h"|refuse'
    'tests/app/CommandLineTest.cpp|#include "app/CommandLine.h"|pass'
    'src/flow/Program.cpp|#include "Version.h"|refuse'
    'src/results/GameRules.cpp|#include "../flow/Game.h"|refuse'
    'src/results/GameRules.cpp|#include "Missing.h"|refuse'
    'src/platform/sdl/SdlBackend.cpp|#include <SDL.h>|pass'
    'src/app/DesktopMain.cpp|#include <SDL2/SDL.h>|refuse'
    'src/board/Cells.cpp|#include <SDL2/SDL.h>|refuse'
    'src/platform/Screen.cpp|#include <SDL_keycode.h>|refuse'
    'src/platform/web/WebBackend.cpp|#include <SDL.h>|refuse'
    'src/platform/web/WebBackend.cpp|#include <emscripten.h>|pass'
    'src/flow/PlayLoop.cpp|#include <emscripten/html5.h>|refuse'
    'src/platform/sdl/KeyMapping.cpp|#include <emscripten.h>|refuse'
    'src/platform/FileServiceWindows.cpp|#include <windows.h>|pass'
    'src/platform/FileService.cpp|#include <windows.h>|refuse'
    'src/platform/replay/RecordingBackend.cpp|#include <windows.h>|refuse'
    'src/scores/ScoreFile.cpp|#include <io.h>|refuse'
    'src/app/WindowsMain.cpp|#include <windows.h>|pass'
    'src/app/DesktopMain.cpp|#include <windows.h>|refuse'
    'tests/windows/FileServiceWindowsTest.cpp|#include "platform/FileService.h"|pass'
    'tests/windows/FileServiceWindowsTest.cpp|#include "flow/Program.h"|refuse'
    'src/minefield/Minefield.cpp|#include <X11/Xlib.h>|refuse'
    'src/scores/ScoreFile.cpp|#include <zlib.h>|refuse'
    'src/scores/ScoreFile.cpp|#include <unistd.h>|pass'
    'tests/flow/PlayLoopTest.cpp|#include "support/HeadlessBackend.h"|pass'
    'tests/flow/PlayLoopTest.cpp|#include <gtest/gtest.h>|pass'
    'tests/minefield/MinefieldTest.cpp|#include "flow/Game.h"|refuse'
    'tests/sdl/KeyMappingTest.cpp|#include <SDL.h>|pass'
    'tests/scores/ScoreFileTest.cpp|#include <SDL.h>|refuse'
    'tests/newfolder/Test.cpp|#include "platform/Screen.h"|refuse'
    'src/newlibrary/New.cpp|#include "platform/Screen.h"|refuse'
    'bench/WindowBench.cpp|#include "platform/sdl/SdlBackend.h"|pass'
    'fuzz/ScoreFileFuzz.cpp|#include "flow/Game.h"|refuse'
)
# links line | pass or refuse
link_cases=(
    'delvaro_board: delvaro_minefield;delvaro_platform;delvaro_warnings|pass'
    'delvaro_scores: delvaro_outcome;delvaro_platform;delvaro_warnings|pass'
    'delvaro_scores: delvaro_results;delvaro_platform|refuse'
    'delvaro_minefield: delvaro_platform;delvaro_flow|refuse'
    'delvaro_sdl: delvaro_platform;SDL2::SDL2;dl|pass'
    'delvaro_platform: delvaro_sdl|refuse'
    'delvaro_replay: delvaro_platform;delvaro_warnings|pass'
    'delvaro_replay: delvaro_platform;delvaro_flow|refuse'
    'delvaro_web: delvaro_browser_keys;delvaro_platform;delvaro_flow|refuse'
    'delvaro_other: delvaro_platform|refuse'
)

wrong=0
judge() { # what, expected, status, output
    local got=pass
    [[ $3 -eq 0 ]] || got=refuse
    if [[ $got != "$2" ]]; then
        echo "WRONG: $1: expected $2, the check said $got: $4" >&2
        wrong=$((wrong + 1))
    elif [[ $got == refuse && $4 != *"go against the layers"* && $4 != *"table of layers"* ]]; then
        echo "WRONG: $1: refused without saying why: $4" >&2
        wrong=$((wrong + 1))
    fi
}

for entry in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$entry"
    tree=$work/tree
    rm -rf "$tree"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// A source for the layer check.\n%s\n' "$line" >"$tree/$file"
    status=0
    output=$(bash "$check" "$tree" 2>&1) || status=$?
    judge "$file with $line" "$expected" "$status" "$output"
done

# A header of the file's own folder is found beside it.
rm -rf "$work/tree"
mkdir -p "$work/tree/src/board"
printf '#include "Cells.h"\n' >"$work/tree/src/board/Cells.cpp"
printf '#pragma once\n' >"$work/tree/src/board/Cells.h"
status=0
output=$(bash "$check" "$work/tree" 2>&1) || status=$?
judge "src/board/Cells.cpp with its own Cells.h" pass "$status" "$output"

# The links, with a tree that passes.
for entry in "${link_cases[@]}"; do
    IFS='|' read -r links expected <<<"$entry"
    printf '%s\n' "$links" >"$work/links.txt"
    status=0
    output=$(bash "$check" "$work/tree" "$work/links.txt" 2>&1) || status=$?
    judge "links $links" "$expected" "$status" "$output"
done

total=$((${#cases[@]} + 1 + ${#link_cases[@]}))
if [[ $wrong -gt 0 ]]; then
    echo "$wrong of $total cases judged wrongly" >&2
    exit 1
fi
echo "all $total cases judged as the layers say"
