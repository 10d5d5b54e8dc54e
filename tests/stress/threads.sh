#!/bin/bash
# 64 Java threads x 5,000 calls in a private network namespace: every
# answer identical, descriptors and resident memory flat.
#
#   threads.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_root
hwid_require_command unshare util-linux
hwid_require_command ip iproute2
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5
hwid_require_file "$JAVA" "the JVM under test"
export JAVA HWID_JAR CHECK_JAR LIBRARY_DIR HWID_KEY here

exec unshare -n bash -c '
    set -euo pipefail
    . "$here/jvm-run.sh"
    add_eth0
    reliability_check ReliabilityCheck threads 64 5000'
