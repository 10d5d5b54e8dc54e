#!/bin/bash
# Runs the JVM check (tests/lib/IdentityCheck.java) on the amd64 JVM with
# the ASan runtime preloaded. The JVM handles SIGSEGV itself and frees
# nothing at exit, so ASan leaves segfaults and leaks alone; every other
# report is fatal. Run inside tests/lib/netns-fixture.sh, the answers must
# be the fixture's record.
#
#   jvm-under-asan.sh ASAN_RUNTIME JAVA CLASSPATH LIBRARY_DIR KEY ARGS...
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
runtime=$1 java=$2 classpath=$3 library_dir=$4 key=$5
shift 5
hwid_require_file "$runtime" "the AddressSanitizer runtime"
hwid_require_file "$java" "the amd64 JVM"

export ASAN_OPTIONS=handle_segv=0:detect_leaks=0:halt_on_error=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
LD_PRELOAD=$runtime "$java" -Xcheck:jni -cp "$classpath" \
    -Djava.library.path="$library_dir" -Dhwid.key="$key" \
    ${HWID_EXPECTED_RECORD_HEX:+"-Dhwid.expected.hex=$HWID_EXPECTED_RECORD_HEX"} IdentityCheck "$@"
