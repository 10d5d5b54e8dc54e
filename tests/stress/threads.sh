#!/bin/bash
# 64 Java threads x 5,000 calls: every answer the fixture's record,
# descriptors and resident memory flat, and no warning from -Xcheck:jni.
#
#   fixture.sh threads.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5
. "$here/jvm-run.sh"

output=$(reliability_check -Dhwid.expected.record="$HWID_EXPECTED_RECORD" ReliabilityCheck threads 64 5000 2>&1) &&
    status=0 || status=$?
printf '%s\n' "$output"
if [ "$status" -eq 0 ] && grep -q 'WARNING' <<<"$output"; then
    echo "FAIL: the JVM printed a warning" >&2
    exit 1
fi
exit "$status"
