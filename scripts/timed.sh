#!/usr/bin/env bash
# Runs a command and says how long it took: timed.sh NAME COMMAND...
set -u
name=$1
shift
start=$(date +%s)
"$@"
status=$?
echo "make test: $name took $(( $(date +%s) - start )) s (exit $status)"
exit $status
