#!/bin/bash
# Many licence servers writing one register at once: PROCESSES JVMs of
# THREADS writers each (ManyWriters write), let go together, then the check
# of what they committed (ManyWriters check).
#   many-writers.sh JAVA CLASSPATH KIND PROCESSES THREADS ROUNDS
# KIND is sqlite (one file that every process opens) or postgresql (the
# cluster of tests/lib/postgres-cluster.sh, which must run this script).
set -uo pipefail
java=$1 classpath=$2 kind=$3 processes=$4 threads=$5 rounds=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
hwid_require_file /usr/share/java/sqlite-jdbc.jar "libxerial-sqlite-jdbc-java"
hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"

directory=$(mktemp -d)
pids=()
cleanup() {
    [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null
    rm -rf "$directory"
}
trap cleanup EXIT
# exec, so that a PID kept is a JVM's; no performance data file, which JVMs
# in PID namespaces of their own may find taken, and say so.
run() {
    local mode=$1
    shift
    exec "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.ManyWriters \
        "$mode" "$kind" "$directory/register.db" "$directory" "$@"
}

for ((p = 0; p < processes; p++)); do
    (run write $((p * threads)) "$threads" "$rounds" >"$directory/process-$p.out" 2>&1) &
    pids+=($!)
done
# Each process makes ready-N once it has opened the register; go lets
# them all write at once.
for ((p = 0; p < processes; p++)); do
    until [ -e "$directory/ready-$((p * threads))" ]; do
        kill -0 "${pids[$p]}" 2>/dev/null || break
        sleep 0.05
    done
done
touch "$directory/go"
status=0
for ((p = 0; p < processes; p++)); do
    wait "${pids[$p]}" || { echo "FAIL: writer process $p exited $?"; status=1; }
    cat "$directory/process-$p.out"
done
pids=()
(run check $((processes * threads)) "$rounds") || status=1
exit $status
