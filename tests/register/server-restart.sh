#!/bin/bash
# The PostgreSQL server restarted (pg_ctl restart -m fast), stopped and
# started again under one open register (ServerRestart): each step is taken
# when the register says it is ready for it, so the register's next call
# meets the server in a known state. Runs under tests/lib/postgres-cluster.sh.
#   server-restart.sh JAVA CLASSPATH
set -uo pipefail
java=$1 classpath=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"
cluster=$here/../lib/postgres-cluster.sh

coproc register { exec "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.ServerRestart 2>&1; }
# Bash forgets the coprocess's PID once it has ended.
register_pid=$register_PID
status=0
while IFS= read -r line <&"${register[0]}"; do
    echo "$line"
    case $line in
        "ready for restart") step=(restart -m fast) ;;
        "ready for stop") step=(stop -m fast) ;;
        "ready for start") step=(start) ;;
        *) continue ;;
    esac
    "$cluster" ctl "${step[@]}" >/dev/null || { echo "FAIL: pg_ctl ${step[*]} failed"; status=1; }
    echo "${step[0]}" >&"${register[1]}"
done
wait "$register_pid" || status=1
exit $status
