#!/bin/bash
# Runs memcheck.sh on a program with a planted fault: it must fail with
# valgrind's error status and name the fault.
#
#   expect-failure.sh REPORT_PATTERN PROGRAM [ARG...]
set -uo pipefail
here=$(dirname "$0")
pattern=$1
shift
output=$("$here/memcheck.sh" "$@" 2>&1)
status=$?
[ "$status" -eq 77 ] && { echo "$output"; exit 77; }
if [ "$status" -ne 99 ] || ! grep -Eq "$pattern" <<<"$output"; then
    echo "$output"
    echo "FAIL: memcheck exited $status on '$*', want 99 and /$pattern/" >&2
    exit 1
fi
echo "memcheck failed the run as expected: $(grep -Em1 "$pattern" <<<"$output")"
