#!/bin/bash
# A writer killed with SIGKILL in the middle of its transaction leaves the
# register as it was before the transaction or after it, never between.
# The writer (BatchWriter) stops after a chosen statement of its batch or
# import and says so, and is killed at that point: after the first and the
# middle statement, just before the commit and just after it.
# How many statements the transaction takes is counted first, by a run
# through on a second register prepared the same way.
#   kill-mid-batch.sh JAVA CLASSPATH KIND batch|import
# KIND is sqlite or postgresql (the cluster of tests/lib/postgres-cluster.sh,
# which must run this script).
set -uo pipefail
java=$1 classpath=$2 kind=$3 mode=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
hwid_require_file /usr/share/java/sqlite-jdbc.jar "libxerial-sqlite-jdbc-java"
hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"
hwid_require_command sqlite3 "Debian's sqlite3"

directory=$(mktemp -d)
writer=
cleanup() {
    [ -z "$writer" ] || kill -KILL "$writer" 2>/dev/null
    rm -rf "$directory"
}
trap cleanup EXIT
# No performance data file: in a PID namespace of its own a JVM may find
# the file of its PID taken by another namespace's, and say so on stdout.
run() {
    local what=$1 file=$2
    shift 2
    "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.BatchWriter "$what" "$kind" "$file" "$@"
}
# The run through goes to a second register: another file, or another
# database of the cluster.
dry_run() {
    if [ "$kind" = postgresql ]; then
        HWID_PG_URL=${HWID_PG_URL/\/register\?/\/dry_run?} run "$@"
    else
        run "$@"
    fi
}
# dump FILE|DATABASE: every machine with its times and parts, and every part
# with its count, read by the database's own client (psql as the cluster's
# superuser), one a line.
dump() {
    local query
    for query in "SELECT m.licence, m.machine, m.first_seen, m.last_seen, p.kind, p.value FROM machines m
                      LEFT JOIN machine_part mp ON mp.machine = m.id LEFT JOIN parts p ON p.id = mp.part
                      ORDER BY m.licence, m.machine, p.kind, p.value" \
                 "SELECT kind, value, machine_count FROM parts ORDER BY kind, value"; do
        if [ "$kind" = postgresql ]; then
            psql -X -A -t -v ON_ERROR_STOP=1 -d "$1" -c "$query"
        else
            sqlite3 -batch "$1" "$query"
        fi
    done
}
[ "$kind" != postgresql ] || psql -X -q -c "CREATE DATABASE dry_run OWNER register" || exit 1

register=$directory/register.db dry_register=$directory/dry-run.db
[ "$kind" = sqlite ] || register=register dry_register=dry_run
run prepare "$directory/register.db" || exit 1
dry_run prepare "$directory/dry-run.db" || exit 1
before=$(dump "$register")
[ "$(dump "$dry_register")" = "$before" ] || fail "two registers prepared alike differ"
output=$(dry_run "$mode" "$directory/dry-run.db" 0)
total=$(sed -n 's/^committed after \([0-9][0-9]*\) statements$/\1/p' <<<"$output")
[ -n "$total" ] || { fail "the $mode did not run through: $output"; finish; }
after=$(dump "$dry_register")
[ "$after" != "$before" ] || fail "the $mode changed nothing"
echo "the $mode takes $total statements, its commit the last"

mkfifo "$directory/said"
exec 3<>"$directory/said"
for point in $(printf '%s\n' 1 $((total / 2)) $((total - 1)) "$total" | awk '$1 >= 1' | sort -nu); do
    # exec, so that the PID killed is the JVM's.
    (exec "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.BatchWriter \
        "$mode" "$kind" "$directory/register.db" "$point" >&3 2>"$directory/writer.err") &
    writer=$!
    if ! read -r -t 120 said <&3; then
        fail "the writer said nothing within 120 s: $(cat "$directory/writer.err")"
        break
    fi
    kill -KILL "$writer"
    wait "$writer" 2>/dev/null
    writer=
    case $said in
        "paused after statement $point: commit") want=$after name="after the commit" ;;
        "paused after statement $point") want=$before name="before the commit" ;;
        *) fail "the writer stopped for statement $point said: $said"; continue ;;
    esac
    state=$(dump "$register")
    if [ "$state" = "$want" ]; then
        echo "killed after statement $point of $total, $name: the register is as it was $name"
    else
        fail "killed after statement $point of $total, $name: the register is neither as before nor as after:
$(diff <(echo "$before") <(echo "$state") | head -n 20)"
    fi
    [ "$point" -ne "$total" ] || [ "$want" = "$after" ] || fail "the last statement, $total, was not the commit"
done
finish
