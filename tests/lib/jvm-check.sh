#!/bin/sh
# Runs one mode of IdentityCheck (tests/lib/IdentityCheck.java) in a JVM
# under -Xcheck:jni, and fails on any warning that the JVM prints as well
# as on the check's own verdict. Plain sh: the VM guests of a foreign
# kernel run it under busybox.
#
#   jvm-check.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY [-JVM-OPTION...] MODE [ARG...]
#
# CLASSPATH holds the hwid jar and IdentityCheck's. HWID_EXPECTED_RECORD_HEX,
# when set, is the record the answers must decode to, in hexadecimal
# (tests/lib/hex.sh); HWID_RSS_GROWTH_LIMIT_KB, when set, the resident growth
# that the resources mode allows.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/require.sh"

[ $# -ge 5 ] || { echo "usage: $0 JAVA_HOME LIBRARY_DIR CLASSPATH KEY [-JVM-OPTION...] MODE [ARG...]" >&2; exit 2; }
java_home=$1 library_dir=$2 classpath=$3 key=$4
shift 4
hwid_require_file "$java_home/bin/java" "a JDK of this architecture"
options=
while [ $# -gt 0 ]; do
    case $1 in
        -*) options="$options $1"; shift ;;
        *) break ;;
    esac
done
mode=$1

# A fixed, pre-touched heap, so that resident memory shows native growth.
# shellcheck disable=SC2086 # the JVM options are single words
output=$("$java_home/bin/java" -Xms64m -Xmx64m -XX:+AlwaysPreTouch -Xcheck:jni \
    -cp "$classpath" -Djava.library.path="$library_dir" -Dhwid.key="$key" \
    ${HWID_EXPECTED_RECORD_HEX:+"-Dhwid.expected.hex=$HWID_EXPECTED_RECORD_HEX"} \
    ${HWID_RSS_GROWTH_LIMIT_KB:+"-Dhwid.rss.growth.limit.kb=$HWID_RSS_GROWTH_LIMIT_KB"} \
    $options IdentityCheck "$@" 2>&1) && status=0 || status=$?
printf '%s\n' "$output"
# In the wrong-architecture check the library never runs: what the JVM says
# of the file it refused is no fault of the library's.
if [ "$status" -eq 0 ] && [ "$mode" != wrong-arch ]; then
    case $output in
        *WARNING*) echo "FAIL: the JVM printed a warning" >&2; exit 1 ;;
    esac
fi
exit "$status"
