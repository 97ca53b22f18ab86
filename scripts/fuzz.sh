#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its seed corpus;
# a crash, a sanitizer report or a broken invariant fails the run and leaves the input that caused it.
#
# usage: scripts/fuzz.sh [build directory]   (default: build-fuzz in the repository)
#   DELVARO_FUZZ_SECONDS   seconds for each target (default 30)
#   DELVARO_FUZZ_TARGETS   the targets to run, separated by blanks (default: all of them)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-fuzz}
seconds=${DELVARO_FUZZ_SECONDS:-30}
targets=(${DELVARO_FUZZ_TARGETS:-fuzz_score_file fuzz_score_round_trip fuzz_text_answer fuzz_number_answer
    fuzz_number_text fuzz_replay_file})

# What the normal build needs, then clang with its libFuzzer and sanitizer runtimes.
"$repo/scripts/setup.sh" fuzz

generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDELVARO_FUZZ=ON -DBUILD_TESTING=OFF -DDELVARO_BUILD_BENCH=OFF
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=()
for target in "${targets[@]}"; do
    # The fuzzer adds what it finds to its corpus: a copy, so the seeds in the repository stay ours.
    corpus=$work/$target
    mkdir -p "$corpus" "$work/artifacts"
    cp "$repo/fuzz/corpus/$target/"* "$corpus/"
    echo "== $target for ${seconds} s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$target-" "$corpus" >"$work/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$work/$target.log"
        mkdir -p "$build/fuzz-crashes"
        cp "$work/artifacts/$target-"* "$build/fuzz-crashes/" 2>/dev/null || true
        echo "$target failed; the input is kept in $build/fuzz-crashes/" >&2
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$target.log" || true
    fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: no faults in ${targets[*]}"
