#!/usr/bin/env bash
# Runs each named harness for SECONDS: first every committed input in fuzz/corpus/NAME (the seeds
# and the regression cases), then new inputs, kept in BUILD/corpus/NAME for the next run. A crash,
# hang, sanitizer report or runaway allocation stops the run; the input is left in
# BUILD/findings/NAME.
#
#   run-fuzzers.sh BUILD SECONDS NAME...
set -euo pipefail

build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

# Reports go to the log libFuzzer writes, where the run looks for them.
. "$here/../tests/sanitizers/options.sh"

for name in "$@"; do
    work="$build/corpus/$name"
    findings="$build/findings/$name"
    log="$build/fuzz-$name.log"
    mkdir -p "$work" "$findings"
    dictionary=()
    if [ -f "$here/dictionaries/$name.dict" ]; then
        dictionary=(-dict="$here/dictionaries/$name.dict")
    fi

    # An input may take 10 s and a run 2 GB; one allocation of over 512 MB is a finding.
    if ! "$build/fuzz/brewlinger-fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -print_final_stats=1 "${dictionary[@]}" -artifact_prefix="$findings/" \
        "$work" "$here/corpus/$name" >"$log" 2>&1; then
        tail -n 80 "$log"
        echo "brewlinger-fuzz-$name: a finding, kept in $findings (whole log: $log)"
        exit 1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "brewlinger-fuzz-$name: $executions executions in $seconds s; corpus $(ls "$work" | wc -l) found" \
         "+ $(ls "$here/corpus/$name" | wc -l) committed; no findings"
done
