#!/bin/sh
# Runs every fuzz target at once, each for the given seconds, starting from
# its checked-in seed corpus (kept as it is: new inputs go to the build
# tree). A crash, a leak, a hang or a broken property fails the run; the
# input that did it is left in BUILD/fuzz-crashes and its log is shown.
set -u
seconds=$2
mkdir -p "$1/fuzz-crashes"
# Absolute: the targets work in a scratch directory of their own.
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pids=""
for corpus in "$here"/corpus/*/; do
    name=$(basename "$corpus")
    mkdir -p "$build/fuzz-corpus/$name"
    "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$name-" \
        "$build/fuzz-corpus/$name" "$corpus" >"$build/fuzz-$name.log" 2>&1 &
    pids="$pids $!:$name"
done
status=0
for entry in $pids; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$name.log")
        echo "fuzz_$name: ${runs:-?} runs, no fault"
    else
        status=1
        echo "fuzz_$name: FAULT (log: $build/fuzz-$name.log)"
        tail -n 40 "$build/fuzz-$name.log"
    fi
done
exit $status
