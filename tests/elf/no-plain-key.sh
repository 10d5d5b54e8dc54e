#!/bin/bash
# Checks that no shipped object holds the scramble key as a plain string:
# anyone can run `strings` on a library, and the key should take more than
# that to find.
#
#   no-plain-key.sh KEY FILE...
#
# Every file that holds the key is named; the exit status is 1 if any does.
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 KEY FILE..." >&2
    exit 2
fi
key=$1
shift

failures=0
for file in "$@"; do
    if [ ! -r "$file" ]; then
        echo "FAIL: $file: no such file" >&2
        failures=$((failures + 1))
    elif LC_ALL=C grep -qaF -- "$key" "$file"; then
        echo "FAIL: $file holds the scramble key as a plain string" >&2
        failures=$((failures + 1))
    else
        echo "ok: $file does not hold the scramble key as a plain string"
    fi
done
[ "$failures" -eq 0 ]
