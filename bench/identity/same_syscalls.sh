#!/bin/bash
# Checks that syscall_floor issues exactly the system calls of one
# getCryptedHid call, in the same order and with the same arguments: traces
# both in the benchmark's namespace (tests/lib/netns-fixture.sh --addressed)
# and compares the probe sequences (from the first datagram socket to the
# close after the last drive node), with descriptor numbers, buffer
# addresses and kernel answers left out.
#
# usage: same_syscalls.sh LIBRARY_DIR HWID_JAR BENCH_DIR JAVA_HOME
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/lib/require.sh
. "$here/../../tests/lib/require.sh"

if [ $# -ne 4 ]; then
    echo "usage: $0 LIBRARY_DIR HWID_JAR BENCH_DIR JAVA_HOME" >&2
    exit 2
fi
library_dir=$1 hwid_jar=$2 bench_dir=$3 java_home=$4

hwid_require_command strace "strace"
hwid_require_file "$java_home/bin/java" "the JVM of this architecture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/../../tests/lib/netns-fixture.sh" --addressed bash -c '
    set -e
    work=$1; shift
    strace -qq -f -e trace=socket,ioctl,close,open,openat -o "$work/floor.trace" \
        "$1/syscall_floor" 1 0 >/dev/null
    shift
    strace -qq -f -e trace=socket,ioctl,close,open,openat -o "$work/library.trace" "$@" IdentityBench once
' same-syscalls "$work" "$bench_dir" \
    "$java_home/bin/java" -cp "$hwid_jar:$bench_dir/identity-bench.jar" -Djava.library.path="$library_dir"

# The thread that asks for eth0's address; from its first socket(AF_INET,
# SOCK_DGRAM) to its /dev/sdb open, or the close after it where it opened.
probe_calls() {
    awk '
        { tid = $1; $1 = "" }
        /SIOCGIFHWADDR/ && prober == "" { prober = tid }
        { line[NR] = $0; owner[NR] = tid }
        END {
            for (i = 1; i <= NR; ++i) {
                if (owner[i] != prober) continue
                if (!started && line[i] !~ /socket\(AF_INET, SOCK_DGRAM/) continue
                started = 1
                text = line[i]
                failed = text ~ / = -1 /
                sub(/^ +/, "", text)
                sub(/ = .*$/, "", text)                          # the answer
                gsub(/\([0-9]+,/, "(FD,", text)                 # descriptors
                gsub(/\([0-9]+\)/, "(FD)", text)
                gsub(/ifr_hwaddr=\{[^}]*\}/, "", text)
                sub(/HDIO_GET_IDENTITY, 0x[0-9a-f]+/, "HDIO_GET_IDENTITY, BUFFER", text) # a stack address
                print text
                if (text ~ /"\/dev\/sdb"/) {
                    if (failed) break
                    last = 1
                } else if (last && text ~ /^close/) break
            }
        }' "$1"
}

probe_calls "$work/floor.trace" >"$work/floor.calls"
probe_calls "$work/library.trace" >"$work/library.calls"
if ! grep -q 'SIOCGIFHWADDR' "$work/library.calls" || ! grep -q '/dev/sdb' "$work/library.calls"; then
    echo "FAIL: no probe sequence found in the library's trace" >&2
    cat "$work/library.calls" >&2
    exit 1
fi
if ! diff -u "$work/library.calls" "$work/floor.calls"; then
    echo "FAIL: syscall_floor does not issue the library's system calls (diff: library, floor)" >&2
    exit 1
fi
echo "syscall_floor issues the same $(wc -l <"$work/floor.calls") system calls as one getCryptedHid call"
