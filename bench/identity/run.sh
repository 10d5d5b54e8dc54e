#!/bin/bash
# Runs the identity benchmark of one build in a fresh private network
# namespace (tests/lib/netns-fixture.sh --addressed, where the JDK route finds
# all four interfaces): the system-call floor, then getCryptedHid and the
# JDK route in one warmed-up JVM, ROUNDS times in turn (so that drift on the
# machine touches both alike), then the allocations per call.
#
# usage: run.sh LIBRARY_DIR HWID_JAR BENCH_DIR JAVA_HOME KEY CALLS WARMUP_CALLS [ROUNDS]
# BENCH_DIR holds syscall_floor, liballoc_count.so and identity-bench.jar.
# The floor and the JVM run on one and the same processor, HWID_BENCH_CPU
# (default: the last one): a process that moves between processors spends
# up to a third more on the same system calls, at random.
# Prints one line per measurement; exits 77 (skip) when it cannot run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/lib/require.sh
. "$here/../../tests/lib/require.sh"

if [ $# -lt 7 ] || [ $# -gt 8 ]; then
    echo "usage: $0 LIBRARY_DIR HWID_JAR BENCH_DIR JAVA_HOME KEY CALLS WARMUP_CALLS [ROUNDS]" >&2
    exit 2
fi
library_dir=$1 hwid_jar=$2 bench_dir=$3 java_home=$4 key=$5 calls=$6 warmup=$7 rounds=${8:-1}

hwid_require_command taskset "util-linux"
hwid_require_file "$java_home/bin/java" "the JVM of this architecture"
# The highest-numbered processor this process may use.
cpu=${HWID_BENCH_CPU:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',-' '\n\n' | tail -n 1)}

java=("$java_home/bin/java" -cp "$hwid_jar:$bench_dir/identity-bench.jar"
      -Djava.library.path="$library_dir" -Dhwid.key="$key")

# All measurements share one namespace, hence one set of interfaces.
exec "$here/../../tests/lib/netns-fixture.sh" --addressed bash -c '
    set -euo pipefail
    calls=$1 warmup=$2 rounds=$3 bench_dir=$4 cpu=$5; shift 5
    for _ in $(seq "$rounds"); do
        taskset -c "$cpu" "$bench_dir/syscall_floor" "$calls" "$warmup"
        taskset -c "$cpu" "$@" IdentityBench time "$calls" "$warmup"
    done
    LD_PRELOAD="$bench_dir/liballoc_count.so" "$@" \
        -Dhwid.bench.alloclib="$bench_dir/liballoc_count.so" IdentityBench allocs "$calls" "$warmup"
' run-identity "$calls" "$warmup" "$rounds" "$bench_dir" "$cpu" "${java[@]}"
