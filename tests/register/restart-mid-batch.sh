#!/bin/bash
# The PostgreSQL server restarted (pg_ctl restart -m fast) while a writer's
# transaction is open, after the middle statement of a batch and of an
# import (BatchWriter, stopped there and resumed once the server is back).
# The batch, which the register runs once more on a lost connection, must
# be committed whole; the import, which it does not rerun, must fail saying
# that the connection was lost, and leave the register as it was. Runs under
# tests/lib/postgres-cluster.sh.
#   restart-mid-batch.sh JAVA CLASSPATH
set -uo pipefail
java=$1 classpath=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"
cluster=$here/../lib/postgres-cluster.sh

run() {
    "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.BatchWriter "$1" postgresql - "${@:2}"
}
dump() {
    psql -X -A -t -v ON_ERROR_STOP=1 -d "$1" \
        -c "SELECT m.licence, m.machine, m.first_seen, m.last_seen, p.kind, p.value FROM machines m
            LEFT JOIN machine_part mp ON mp.machine = m.id LEFT JOIN parts p ON p.id = mp.part
            ORDER BY m.licence, m.machine, p.kind, p.value" \
        -c "SELECT kind, value, machine_count FROM parts ORDER BY kind, value"
}
on() {
    local database=$1
    shift
    HWID_PG_URL=${HWID_PG_URL/\/register\?/\/$database?} "$@"
}

for mode in batch import; do
    for database in "$mode" "$mode-dry-run"; do
        psql -X -q -c "CREATE DATABASE \"$database\" OWNER register" || exit 1
        on "$database" run prepare || exit 1
    done
    before=$(dump "$mode")
    output=$(on "$mode-dry-run" run "$mode" 0)
    total=$(sed -n 's/^committed after \([0-9][0-9]*\) statements$/\1/p' <<<"$output")
    [ -n "$total" ] || { fail "the $mode did not run through: $output"; continue; }
    after=$(dump "$mode-dry-run")

    coproc writer { on "$mode" run "$mode" "$((total / 2))r" 2>&1; }
    writer_pid=$writer_PID
    said=
    while IFS= read -r line <&"${writer[0]}"; do
        said+="$line"$'\n'
        if [[ $line == "paused after statement "* ]]; then
            "$cluster" ctl restart -m fast >/dev/null || fail "pg_ctl restart failed"
            echo resume >&"${writer[1]}"
        fi
    done
    wait "$writer_pid"
    status=$?
    echo "$said"
    state=$(dump "$mode")
    if [ "$mode" = batch ]; then
        [ "$status" -eq 0 ] || fail "the batch across the restart exited $status"
        [ "$state" = "$after" ] || fail "the batch run once more is not the register after it"
    else
        [ "$status" -eq 3 ] || fail "the import across the restart exited $status, want 3 (refused)"
        expect_contains "the refused import" "$said" "the connection to the database was lost"
        [ "$state" = "$before" ] || fail "the refused import left the register changed"
    fi
done
finish
