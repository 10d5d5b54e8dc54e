#!/bin/bash
# The thread test on a throwaway library that leaks on purpose: it must
# fail and say what grew.
#
#   threads-sees-leak.sh JAVA HWID_JAR CHECK_JAR LEAKY_LIBRARY_DIR KEY REPORT_PATTERN
set -uo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5 pattern=$6
hwid_require_file "$JAVA" "the JVM under test"

output=$("$JAVA" -Xms64m -Xmx64m -XX:+AlwaysPreTouch -cp "$HWID_JAR:$CHECK_JAR" \
    -Djava.library.path="$LIBRARY_DIR" -Dhwid.key="$HWID_KEY" ReliabilityCheck threads 64 5000 2>&1)
status=$?
echo "$output"
if [ "$status" -eq 0 ] || ! grep -Eq "FAIL: .*$pattern" <<<"$output"; then
    echo "FAIL: the thread test did not catch the leak of $LIBRARY_DIR (exit $status, want /$pattern/)" >&2
    exit 1
fi
echo "the thread test caught the planted leak"
