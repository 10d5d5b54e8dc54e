#!/bin/bash
# Runs every benchmark of both architectures on this machine (best quiet)
# and prints the tables: the identity call against the system-call floor and
# the JDK, the codec against memcpy and other hexadecimal codecs, a JVM's
# start-up to its first identity, and the machine identity's call against
# its floor and its first call in a fresh JVM. The tables also go, as the page
# docs/benchmark-results.md, to that file or to the file named as argument.
# Needs root (a private network namespace); takes about 6 minutes.
#
# HWID_BENCH_CPU: the processor that every measurement but start-up runs on
# (default: the last one; a JVM starting on one processor would wait for its
# own threads). HWID_BENCH_ROUNDS: identity rounds (default 5).
# HWID_BENCH_STARTUP_ROUNDS: start-up rounds (default 50).
# HWID_BENCH_FIRST_CALL_ROUNDS: fresh JVMs for each first call (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-docs/benchmark-results.md}

scripts/install-deps.sh test

# The highest-numbered processor this process may use.
cpu=${HWID_BENCH_CPU:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',-' '\n\n' | tail -n 1)}
rounds=${HWID_BENCH_ROUNDS:-5}
startup_rounds=${HWID_BENCH_STARTUP_ROUNDS:-50}
first_call_rounds=${HWID_BENCH_FIRST_CALL_ROUNDS:-20}
load=$(cut -d' ' -f1 /proc/loadavg)
results=()
for preset in dev-i686 dev-x86_64; do
    echo "== $preset" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)" --target codec_bench hwid_identity_bench hwid_startup_bench \
        hwid_machine_identity_bench >/dev/null
    dir=build/$preset/bench
    HWID_BENCH_CPU=$cpu "$dir/identity/run-identity-bench" 10000 10000 "$rounds" | tee "$dir/identity.log" >&2
    taskset -c "$cpu" "$dir/codec/codec_bench" --benchmark_format=csv --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true >"$dir/codec.csv"
    "$dir/startup/run-startup-bench" "$startup_rounds" | tee "$dir/startup.log" >&2
    HWID_BENCH_CPU=$cpu "$dir/machine-identity/run-machine-identity-bench" 5000 1000 "$rounds" "$first_call_rounds" \
        | tee "$dir/machine-identity.log" >&2
    results+=("${preset#dev-}" "$dir/codec.csv" "$dir/identity.log" "$dir/startup.log" "$dir/machine-identity.log")
done

mkdir -p "$(dirname "$out")"
{
    echo "# Benchmark results"
    echo
    echo "Written by \`scripts/bench.sh\`; what it measures and how to read it:"\
         "[benchmarking.md](benchmarking.md). The latest run:"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
         "$(nproc) processors, Linux $(uname -r), gcc $(gcc -dumpfullversion), run on processor $cpu;"\
         "load average $load at the start, $(cut -d' ' -f1 /proc/loadavg) at the end"
    echo
    bench/table.sh "${results[@]}"
} | tee "$out"
