#!/bin/bash
# Descriptors exhausted: with a low descriptor limit the JVM takes every
# free descriptor and calls getCryptedHid (socket and open must fail: the
# record is empty, nothing crashes), gives them back and checks that the
# fixture's record returns and that no descriptor was left behind.
#
#   fixture.sh exhausted.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
[ -n "${HWID_EXPECTED_RECORD_HEX:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"

ulimit -n 96
exec "$here/../lib/jvm-check.sh" "$@" exhausted
