#!/bin/bash
# Runs a command that must be stopped by a sanitizer report: it has to
# exit non-zero and print the expected report text.
#
#   expect-report.sh REPORT_PATTERN COMMAND...
set -uo pipefail
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
echo "$output" | head -n 40
if [ "$status" -eq 0 ]; then
    echo "FAIL: '$*' exited 0: the planted fault was not reported" >&2
    exit 1
fi
if ! grep -Eq "$pattern" <<<"$output"; then
    echo "FAIL: '$*' exited $status without the report /$pattern/" >&2
    exit 1
fi
echo "reported as expected (exit $status): $(grep -Em1 "$pattern" <<<"$output")"
