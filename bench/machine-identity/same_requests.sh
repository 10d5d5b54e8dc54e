#!/bin/bash
# Checks that machine_floor reads the same files and makes the same requests
# as one getMachineIdentity call, in the same order: traces both with strace
# on a crafted machine (private network and mount namespaces, a tmpfs /sys
# in the kernel's layout with interfaces and disks of each kind the survey
# tells apart, and a machine id bound over /etc/machine-id, so that the
# verdict does not depend on this machine's devices), and compares the
# files opened (path and whether the open succeeded) and the permanent
# address requests. Then prints how many system calls of each kind each
# made, which is where the library spends beyond its floor.
#
# usage: same_requests.sh LIBRARY_FILE HWID_JAR BENCH_DIR JAVA_HOME
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/lib/require.sh
. "$here/../../tests/lib/require.sh"

if [ $# -ne 4 ]; then
    echo "usage: $0 LIBRARY_FILE HWID_JAR BENCH_DIR JAVA_HOME" >&2
    exit 2
fi
library=$1 hwid_jar=$2 bench_dir=$3 java_home=$4

hwid_require_root "creates private network and mount namespaces"
hwid_require_command strace "strace"
hwid_require_command unshare "Debian package util-linux"
hwid_require_file "$java_home/bin/java" "the JVM of this architecture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '0123456789abcdef0123456789abcdef\n' >"$work/machine-id"

unshare --net --mount --propagation private -- bash -c '
    set -e
    work=$1 tree=$2; shift 2
    mount -t tmpfs hwid-bench-sys /sys
    bash "$tree" /sys
    . "$(dirname "$tree")/machine-id.sh"
    hwid_mount_machine_id "$work/machine-id" "$work"
    strace -qq -f -e trace=all -o "$work/floor.trace" "$1" 1 0 >/dev/null
    shift
    strace -qq -f -e trace=all -o "$work/library.trace" "$@" once >/dev/null
    # The files as the kernel resolves their paths here: the library may
    # open a file by the path its links lead to, the floor by the one it
    # names.
    sed -n "s/^[0-9]* *openat(AT_FDCWD, \"\([^\"]*\)\".*/\1/p" "$work/floor.trace" "$work/library.trace" | sort -u |
        while IFS= read -r path; do printf "%s\t%s\n" "$path" "$(realpath -m -- "$path")"; done >"$work/paths"
' same-requests "$work" "$here/../../tests/lib/crafted-sysfs.sh" "$bench_dir/machine_floor" \
    "$java_home/bin/java" -cp "$hwid_jar:$bench_dir/machine-identity-bench.jar" \
    -Dorg.hwid.hid.library.path="$library" MachineIdentityBench

# survey TRACE KIND: the survey's calls in TRACE, in the thread that reads
# the machine id, from its first look at /sys/class/net, /sys/block or
# /etc/machine-id to the close after its last file or request of the
# survey (the JVM reads other files of /sys for itself before). KIND
# "requests": one line per file opened ("open PATH ok" or "open PATH
# ERRNO", PATH as the kernel resolves it; an O_PATH open only looks a path
# up, as a stat does) and per permanent address request; KIND "calls": every system
# call's name.
survey() {
    awk -v kind="$2" -v paths="$work/paths" '
        BEGIN { FS = "\t"; while ((getline entry < paths) > 0) { split(entry, pair, "\t"); real[pair[1]] = pair[2] }; FS = " " }
        { tid = $1; $1 = ""; sub(/^ +/, ""); line[NR] = $0; owner[NR] = tid }
        /^openat\(AT_FDCWD, "\/etc\/machine-id"/ && prober == "" { prober = tid }
        END {
            first = 0; last = 0
            for (i = 1; i <= NR; ++i) {
                if (owner[i] != prober) continue
                text = line[i]
                if (!first && text ~ /"\/(sys\/class\/net|sys\/block|etc\/machine-id)/) first = i
                if (first && (text ~ /"\/(sys\/(class|block|devices)|etc\/machine-id)/ || text ~ /SIOCETHTOOL/)) last = i
            }
            for (i = last + 1; i <= NR; ++i)
                if (owner[i] == prober && line[i] ~ /^close\(/) { last = i; break }
            for (i = first; first && i <= last; ++i) {
                if (owner[i] != prober) continue
                text = line[i]
                name = text; sub(/\(.*/, "", name)
                if (kind == "calls") { if (name ~ /^[a-z0-9_]+$/) print name }
                else if (name == "openat" && text !~ /O_PATH/) {
                    path = text; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
                    result = text ~ / = -1 / ? text : "ok"
                    sub(/^.* = -1 /, "", result); sub(/ .*/, "", result)
                    print "open " (path in real ? real[path] : path) " " result
                } else if (text ~ /SIOCETHTOOL/) print "permanent address request"
            }
        }' "$1"
}

survey "$work/floor.trace" requests >"$work/floor.requests"
survey "$work/library.trace" requests >"$work/library.requests"
if ! grep -q '^open /etc/machine-id ok$' "$work/library.requests"; then
    echo "FAIL: no survey found in the library's trace" >&2
    cat "$work/library.requests" >&2
    exit 1
fi
if ! diff -u "$work/library.requests" "$work/floor.requests"; then
    echo "FAIL: machine_floor does not read the files and make the requests of the library (diff: library, floor)" >&2
    exit 1
fi
echo "machine_floor reads the same files and makes the same requests as one getMachineIdentity call:"
sed 's/^/  /' "$work/floor.requests"
for who in library floor; do
    echo "system calls of the $who's survey: $(survey "$work/$who.trace" calls | sort | uniq -c \
        | awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }')"
done
