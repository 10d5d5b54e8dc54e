#!/bin/bash
# Runs every benchmark of both architectures on this machine (best quiet)
# and prints the tables: the identity call against the system-call floor and
# the JDK, the codec against memcpy and other hexadecimal codecs, a JVM's
# start-up to its first identity, and the machine identity's call against
# its floor and its first call in a fresh JVM. The tables also go, as the page
# docs/benchmark-results.md, to that file or to the file named as argument.
# Then the vendor's register, on SQLite and PostgreSQL, at each size of
# HWID_BENCH_REGISTER_SIZES, with its table on the page
# docs/register-benchmark-results.md (or the second argument).
# Needs root (a private network namespace); the first part takes about 6
# minutes, the register's hours at 10^7 machines (docs/register-benchmark.md).
#
# usage: scripts/bench.sh [FILE [REGISTER_FILE]]
# HWID_BENCH_ONLY: core (all but the register) or register; both without it.
# HWID_BENCH_CPU: the processor that every measurement but start-up runs on
# (default: the last one; a JVM starting on one processor would wait for its
# own threads). HWID_BENCH_ROUNDS: identity rounds (default 5).
# HWID_BENCH_STARTUP_ROUNDS: start-up rounds (default 50).
# HWID_BENCH_FIRST_CALL_ROUNDS: fresh JVMs for each first call (default 20).
# HWID_BENCH_REGISTER_SIZES: numbers of machines (default "100000 1000000
# 10000000"). HWID_BENCH_REGISTER_DIR: where the registers' databases are
# made and removed again (default build/register-bench; tens of gigabytes at
# 10^7 machines).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-docs/benchmark-results.md}
register_out=${2:-docs/register-benchmark-results.md}
only=${HWID_BENCH_ONLY:-}
case "$only" in
    '' | core | register) ;;
    *) echo "HWID_BENCH_ONLY must be core or register" >&2; exit 2 ;;
esac

scripts/install-deps.sh test

# The register: one build (its benchmark is pure Java on the amd64 JVM),
# every size on both databases, then its page.
register_bench() {
    local sizes=${HWID_BENCH_REGISTER_SIZES:-100000 1000000 10000000}
    local dir=build/dev-x86_64/bench/register load
    echo "== register: $sizes" >&2
    cmake --preset dev-x86_64 >/dev/null
    cmake --build --preset dev-x86_64 --target hwid_register_bench >/dev/null
    load=$(cut -d' ' -f1 /proc/loadavg)
    # shellcheck disable=SC2086 # the sizes are words
    "$dir/run-register-bench" "${HWID_BENCH_REGISTER_DIR:-build/register-bench}" sqlite,postgresql $sizes \
        | tee "$dir/register.log"
    mkdir -p "$(dirname "$register_out")"
    {
        echo "# Register benchmark results"
        echo
        echo "Written by \`scripts/bench.sh\`; what it measures and how to read it:"\
             "[register-benchmark.md](register-benchmark.md). The latest run:"
        echo
        echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
             "$(nproc) processors, $(free -g | awk '/^Mem:/ { print $2 }') GiB of memory, Linux $(uname -r);"\
             "load average $load at the start, $(cut -d' ' -f1 /proc/loadavg) at the end"
        echo
        bench/register/table.sh "$dir/register.log"
    } | tee "$register_out"
}
if [ "$only" = register ]; then
    register_bench
    exit
fi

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

[ "$only" = core ] || register_bench
