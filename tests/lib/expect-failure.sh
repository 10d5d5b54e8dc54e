#!/bin/bash
# Shows that a check can fail: runs it on a planted fault, and passes only
# when it fails (with exit status N if --status is given, else any status
# but 0) and its output matches every pattern (extended regular
# expressions, given with -e or one per line of a file given with -f).
# A check that skips (77) makes this skip too.
#
#   expect-failure.sh [--status N] (-e PATTERN | -f FILE)... -- CHECK [ARG...]
set -uo pipefail
want_status=
patterns=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
        --status) want_status=$2; shift 2 ;;
        -e) patterns+=("$2"); shift 2 ;;
        -f) mapfile -t -O "${#patterns[@]}" patterns <"$2"; shift 2 ;;
        *) echo "usage: $0 [--status N] (-e PATTERN | -f FILE)... -- CHECK [ARG...]" >&2; exit 2 ;;
    esac
done
shift
if [ $# -eq 0 ] || [ "${#patterns[@]}" -eq 0 ]; then
    echo "usage: $0 [--status N] (-e PATTERN | -f FILE)... -- CHECK [ARG...]" >&2
    exit 2
fi

output=$("$@" 2>&1)
status=$?
echo "$output" | head -n 60
[ "$status" -eq 77 ] && exit 77
if [ "$status" -eq 0 ] || { [ -n "$want_status" ] && [ "$status" -ne "$want_status" ]; }; then
    echo "FAIL: '$*' exited $status on the planted fault, want ${want_status:-a failure}" >&2
    exit 1
fi
missing=0
for pattern in "${patterns[@]}"; do
    if ! grep -Eq -- "$pattern" <<<"$output"; then
        echo "FAIL: '$*' exited $status without reporting /$pattern/" >&2
        missing=$((missing + 1))
    fi
done
[ "$missing" -eq 0 ] || exit 1
echo "the planted fault was caught (exit $status): $(grep -Em1 -- "${patterns[0]}" <<<"$output")"
