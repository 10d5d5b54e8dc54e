#!/bin/bash
# Runs one IdentityCheck mode in a JVM under -Xcheck:jni and fails on any
# JNI warning the JVM prints, as well as on the check's own verdict. Runs
# under busybox sh too (the 32-bit VM guest has no bash).
#
# Usage: run-check.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY MODE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"

java_home=$1 library_dir=$2 classpath=$3 key=$4 mode=$5
hwid_require_file "$java_home/bin/java" "a JDK of this architecture"
[ -n "${HWID_EXPECTED_RECORD_HEX:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"

output=$("$java_home/bin/java" -Xcheck:jni -Djava.library.path="$library_dir" \
    -Dhwid.key="$key" -Dhwid.expected.hex="$HWID_EXPECTED_RECORD_HEX" \
    -cp "$classpath" IdentityCheck "$mode" 2>&1) && status=0 || status=$?
printf '%s\n' "$output"
if [ "$mode" != wrong-arch ] && printf '%s\n' "$output" | grep -q 'WARNING'; then
    echo "FAIL: the JVM printed a warning" >&2
    exit 1
fi
exit "$status"
