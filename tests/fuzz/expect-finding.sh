#!/bin/bash
# Runs run-fuzzer.sh on the planted fault: it must exit 1 and name the
# broken property.
#
#   expect-finding.sh FUZZER SEED_CORPUS WORK_DIR SECONDS
set -uo pipefail
output=$("$(dirname "$0")/run-fuzzer.sh" "$@" 2>&1)
status=$?
echo "$output" | head -n 20
if [ "$status" -ne 1 ] || ! grep -q "property broken" <<<"$output"; then
    echo "FAIL: run-fuzzer.sh exited $status on the planted fault, want 1 and a broken property" >&2
    exit 1
fi
echo "run-fuzzer.sh reported the planted fault"
