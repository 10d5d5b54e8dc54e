#!/bin/bash
# 64 Java threads x 5,000 calls: every answer the record HWID_EXPECTED_RECORD
# (the fixture's), descriptors and resident memory flat, and no warning from
# -Xcheck:jni.
#
#   fixture.sh threads.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/hex.sh"
[ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"

HWID_EXPECTED_RECORD_HEX=$(hwid_hex "$HWID_EXPECTED_RECORD") \
    exec "$here/../lib/jvm-check.sh" "$@" resources 64 5000
