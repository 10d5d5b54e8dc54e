#!/bin/bash
# An unprivileged caller (runuser -u nobody) gets the same record structure
# and no error: the MAC entries are root's, and drive nodes that nobody may
# not read are simply missing.
#
#   unprivileged.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_root "switches to the user nobody"
hwid_require_command unshare util-linux
hwid_require_command runuser util-linux
hwid_require_command ip iproute2
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5
hwid_require_file "$JAVA" "the JVM under test"
export JAVA HWID_JAR CHECK_JAR LIBRARY_DIR HWID_KEY here

exec unshare -n bash -c '
    set -euo pipefail
    . "$here/jvm-run.sh"
    add_eth0
    as_root=$(reliability_check ReliabilityCheck identity)
    echo "as root:   $as_root"
    readable=""
    for node in /dev/hda /dev/hdb /dev/hdc /dev/hdd /dev/sda /dev/sdb; do
        if [ -e "$node" ] && runuser -u nobody -- test -r "$node"; then
            readable="$readable $node"
        fi
    done
    record=${as_root#record: }
    macs="${record%%HDD: *}"
    if [ -z "$readable" ]; then
        # nobody may open no drive node: only the MAC entries remain.
        export EXPECTED="${macs}HDD: "
    else
        echo "nobody may read:$readable; its drive entries are not compared"
        export EXPECTED=""
    fi
    as_nobody=$(runuser -u nobody -- bash -c '"'"'. "$here/jvm-run.sh"
        reliability_check ${EXPECTED:+"-Dhwid.expected.record=$EXPECTED"} ReliabilityCheck identity'"'"' 2>&1)
    echo "as nobody: $as_nobody"
    # The whole output is one record line: no error, no warning.
    case "$as_nobody" in
        "record: ${EXPECTED:-$macs}"*) [ -z "$EXPECTED" ] || [ "$as_nobody" = "record: $EXPECTED" ] \
            || { echo "FAIL: more output than the record as nobody" >&2; exit 1; } ;;
        *) echo "FAIL: as nobody the answer differs from root'"'"'s MAC entries: $as_nobody" >&2; exit 1 ;;
    esac'
