#!/bin/bash
# Runs the machine identity benchmark of one build on this machine as it is
# (its own network interfaces, disks and machine id, which are what the
# identity is for): ROUNDS rounds of the warm call and the floor, call by
# call in one JVM; then FIRST_CALL_ROUNDS rounds of two fresh JVMs, the
# first call of getCryptedHid in one and of getMachineIdentity in the
# other, in an order that turns each round.
#
# usage: run.sh LIBRARY_FILE HWID_JAR BENCH_DIR JAVA_HOME CALLS WARMUP_CALLS [ROUNDS [FIRST_CALL_ROUNDS]]
# BENCH_DIR holds libmachine_floor_jni.so and machine-identity-bench.jar.
# The warm JVM runs on one processor, HWID_BENCH_CPU (default: the last one
# this process may use); the fresh JVMs run on the processors this process
# may use, since a JVM starting on one processor waits for its own threads. Prints one line per measurement; exits 77
# (skip) when it cannot run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/lib/require.sh
. "$here/../../tests/lib/require.sh"

if [ $# -lt 6 ] || [ $# -gt 8 ]; then
    echo "usage: $0 LIBRARY_FILE HWID_JAR BENCH_DIR JAVA_HOME CALLS WARMUP_CALLS [ROUNDS [FIRST_CALL_ROUNDS]]" >&2
    exit 2
fi
library=$1 hwid_jar=$2 bench_dir=$3 java_home=$4 calls=$5 warmup=$6 rounds=${7:-1} first_rounds=${8:-0}

hwid_require_command taskset "util-linux"
hwid_require_file "$java_home/bin/java" "the JVM of this architecture"
cpu=${HWID_BENCH_CPU:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',-' '\n\n' | tail -n 1)}

java=("$java_home/bin/java" -cp "$hwid_jar:$bench_dir/machine-identity-bench.jar"
      -Dorg.hwid.hid.library.path="$library")

for _ in $(seq "$rounds"); do
    taskset -c "$cpu" "${java[@]}" -Dhwid.bench.floorlib="$bench_dir/libmachine_floor_jni.so" \
        MachineIdentityBench time "$calls" "$warmup"
done

[ "$first_rounds" -gt 0 ] || exit 0
samples=$(mktemp)
trap 'rm -f "$samples"' EXIT
cases=(first-record first-machine)
for ((round = 0; round < first_rounds; round++)); do
    for ((i = 0; i < ${#cases[@]}; i++)); do
        name=${cases[(i + round) % ${#cases[@]}]}
        echo "$round $name $("${java[@]}" MachineIdentityBench "$name")" >>"$samples"
    done
done
# Nanoseconds in, microseconds out; the ratio is taken round by round.
awk '
    function sortn(a, n,    i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    function pick(a, n, q) { return a[int(q * (n - 1) + 0.5) + 1] }
    function report(label, unit, a, n, format) {
        sortn(a, n)
        printf "machine-identity %s %s median=" format " p10=" format " p90=" format " runs=%d\n", label, unit,
            pick(a, n, 0.5), pick(a, n, 0.1), pick(a, n, 0.9), n
    }
    { t[$2, $1] = $3; rounds[$1] = 1 }
    END {
        split("first-record first-machine", names, " ")
        for (k = 1; k <= 2; ++k) {
            n = 0; delete v
            for (r in rounds) v[++n] = t[names[k], r] / 1000
            report(names[k], "us", v, n, "%.0f")
        }
        n = 0; delete v
        for (r in rounds) v[++n] = t["first-machine", r] / t["first-record", r]
        report("first-machine/first-record", "ratio", v, n, "%.2f")
    }
' "$samples"
