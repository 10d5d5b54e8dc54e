#!/bin/bash
# A bounded libFuzzer run: the seed corpus is read, new inputs go to a
# working corpus in the build tree, and a crash or broken property fails
# the run with its input saved under ARTIFACT_DIR.
#
#   run-fuzzer.sh FUZZER SEED_CORPUS WORK_DIR SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
name=$(basename "$fuzzer")
mkdir -p "$work/corpus" "$work/artifacts"

status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -error_exitcode=1 -timeout_exitcode=1 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$seeds" >"$work/last-run.log" 2>&1 || status=$?
grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|.*property broken|SUMMARY)' "$work/last-run.log" || true
if [ "$status" -ne 0 ]; then
    echo "FAIL: $name exited $status; the input is in $work/artifacts, the log in $work/last-run.log" >&2
    tail -n 40 "$work/last-run.log" >&2
fi
exit "$status"
