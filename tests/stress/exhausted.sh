#!/bin/bash
# Descriptors exhausted: with a low descriptor limit the JVM takes every
# free descriptor and calls getCryptedHid (socket and open must fail: the
# record is empty, nothing crashes), gives them back and checks that the
# fixture's record returns and that no descriptor was left behind.
#
#   fixture.sh exhausted.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5
. "$here/jvm-run.sh"

ulimit -n 96
reliability_check -Dhwid.expected.record="$HWID_EXPECTED_RECORD" ReliabilityCheck exhausted
