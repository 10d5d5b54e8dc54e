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
. "$(dirname "$0")/../lib/assert.sh"

for file in "$@"; do
    if [ ! -r "$file" ]; then
        fail "$file: no such file"
    elif LC_ALL=C grep -qaF -- "$key" "$file"; then
        fail "$file holds the scramble key as a plain string"
    else
        echo "ok: $file does not hold the scramble key as a plain string"
    fi
done
finish
