#!/bin/bash
# An unprivileged caller (runuser -u nobody) gets the same record structure
# and no error: root's MAC entries, and no entry for a drive node that
# nobody may not open.
#
#   fixture.sh unprivileged.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_root "switches to the user nobody"
hwid_require_command runuser "Debian package util-linux"
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5
. "$here/jvm-run.sh"

as_root=$(reliability_check ReliabilityCheck identity)
echo "as root:   $as_root"
record=${as_root#record: }
macs=${record%%HDD: *}
drives=${record#*HDD: }
readable=()
for node in /dev/hda /dev/hdb /dev/hdc /dev/hdd /dev/sda /dev/sdb; do
    if [ -e "$node" ] && runuser -u nobody -- test -r "$node"; then
        readable+=("$node")
    fi
done
if [ -z "$drives" ] || [ ${#readable[@]} -eq 0 ]; then
    # No drive answered root, or nobody may open none: root's MAC entries
    # and no drive entry at all.
    expected="${macs}HDD: "
else
    echo "nobody may open ${readable[*]}: only the MAC entries are compared"
    expected=""
fi

# nobody runs copies of the scripts, jars and library, since the checkout
# may lie where nobody cannot enter.
. "$here/../lib/copy-for-others.sh"
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
here=$(cd "$here" && pwd) LIBRARY_DIR=$(cd "$LIBRARY_DIR" && pwd)
HWID_JAR=$(readlink -f "$HWID_JAR") CHECK_JAR=$(readlink -f "$CHECK_JAR")
hwid_copy_for_others "$shared" "$here" "${here%/*}/lib" "$HWID_JAR" "$CHECK_JAR" "$LIBRARY_DIR"
HWID_JAR=$shared$HWID_JAR CHECK_JAR=$shared$CHECK_JAR LIBRARY_DIR=$shared$LIBRARY_DIR here=$shared$here
# A JVM that nobody cannot start (the emulated JDK's java, a script in the
# build tree that runs the system's arm64 JVM) is copied too.
if ! runuser -u nobody -- test -x "$JAVA"; then
    hwid_copy_for_others "$shared" "$JAVA"
    JAVA=$shared$JAVA
fi
export JAVA HWID_JAR CHECK_JAR LIBRARY_DIR HWID_KEY here expected
as_nobody=$(runuser -u nobody -- bash -c '
    . "$here/../lib/require.sh"
    . "$here/jvm-run.sh"
    reliability_check ${expected:+"-Dhwid.expected.record=$expected"} ReliabilityCheck identity' 2>&1) \
    || { echo "FAIL: as nobody the check failed:"; printf '%s\n' "$as_nobody"; exit 1; } >&2
echo "as nobody: $as_nobody"
if [ -n "$expected" ]; then
    # The whole output is that one line: no error, no warning.
    [ "$as_nobody" = "record: $expected" ] || { echo "FAIL: as nobody, expected 'record: $expected'" >&2; exit 1; }
else
    [[ "$as_nobody" == "record: ${macs}HDD: "* && "$as_nobody" != *$'\n'* ]] \
        || { echo "FAIL: as nobody the answer is not root's MAC entries and a record" >&2; exit 1; }
fi
