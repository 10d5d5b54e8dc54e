#!/bin/bash
# Runs ReliabilityCheck on the amd64 JVM with the ASan runtime preloaded.
# The JVM handles SIGSEGV itself and frees nothing at exit, so ASan leaves
# segfaults and leaks alone; every other report is fatal. Run inside
# tests/lib/netns-fixture.sh, the answers must be the fixture's record.
#
#   jvm-under-asan.sh ASAN_RUNTIME JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY ARGS...
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
runtime=$1 java=$2 hwid_jar=$3 check_jar=$4 library_dir=$5 key=$6
shift 6
hwid_require_file "$runtime" "the AddressSanitizer runtime"
hwid_require_file "$java" "the amd64 JVM"

export ASAN_OPTIONS=handle_segv=0:detect_leaks=0:halt_on_error=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
LD_PRELOAD=$runtime "$java" -Xcheck:jni -cp "$hwid_jar:$check_jar" \
    -Djava.library.path="$library_dir" -Dhwid.key="$key" \
    ${HWID_EXPECTED_RECORD:+"-Dhwid.expected.record=$HWID_EXPECTED_RECORD"} ReliabilityCheck "$@"
