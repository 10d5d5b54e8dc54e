#!/bin/bash
# An unprivileged caller (runuser -u nobody) gets the same record structure
# and no error: root's MAC entries, and no entry for a drive node that
# nobody may not open.
#
#   fixture.sh unprivileged.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/hex.sh"
hwid_require_root "switches to the user nobody"
hwid_require_command runuser "Debian package util-linux"
[ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
java_home=$1 library_dir=$2 classpath=$3 key=$4
lib=$(cd "$here/../lib" && pwd)

# As root, any well-formed record.
as_root=$(HWID_EXPECTED_RECORD_HEX= "$lib/jvm-check.sh" "$java_home" "$library_dir" "$classpath" "$key" identity)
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
. "$lib/copy-for-others.sh"
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
library_dir=$(cd "$library_dir" && pwd)
IFS=: read -ra jars <<<"$classpath"
for i in "${!jars[@]}"; do
    jars[i]=$(readlink -f "${jars[i]}")
done
hwid_copy_for_others "$shared" "$lib" "$library_dir" "${jars[@]}"
classpath=$(printf "$shared%s:" "${jars[@]}")
classpath=${classpath%:} library_dir=$shared$library_dir
# A JVM that nobody cannot start (the emulated JDK's java, a script in the
# build tree that runs the system's arm64 JVM) is copied too.
if ! runuser -u nobody -- test -x "$java_home/bin/java"; then
    hwid_copy_for_others "$shared" "$java_home/bin/java"
    java_home=$shared$java_home
fi
as_nobody=$(HWID_EXPECTED_RECORD_HEX=${expected:+$(hwid_hex "$expected")} \
    runuser -u nobody -- "$shared$lib/jvm-check.sh" "$java_home" "$library_dir" "$classpath" "$key" identity 2>&1) \
    || { echo "FAIL: as nobody the check failed:"; printf '%s\n' "$as_nobody"; exit 1; } >&2
echo "as nobody: $as_nobody"
if [ -n "$expected" ]; then
    # The whole output is that one line: no error, no warning.
    [ "$as_nobody" = "record: $expected" ] || { echo "FAIL: as nobody, expected 'record: $expected'" >&2; exit 1; }
else
    [[ "$as_nobody" == "record: ${macs}HDD: "* && "$as_nobody" != *$'\n'* ]] \
        || { echo "FAIL: as nobody the answer is not root's MAC entries and a record" >&2; exit 1; }
fi
