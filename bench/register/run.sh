#!/bin/bash
# The register benchmark of one build: for each size, a fresh register of
# that many generated machines on SQLite (a file under WORK_DIR) and on
# PostgreSQL (a cluster of its own, its data under WORK_DIR, reached over
# its Unix socket), each measured by RegisterBench in a JVM of its own.
# Prints RegisterBench's result lines; each database is removed when its
# run ends.
#
# usage: run.sh CLASSPATH JAVA_HOME WORK_DIR DATABASES SIZE... [-- OPTION...]
#   CLASSPATH  the benchmark's jar, the register's, hwid's and the drivers'
#   DATABASES  sqlite, postgresql or sqlite,postgresql
#   SIZE       a number of machines
#   OPTION     passed on to RegisterBench
# Exits 77 (skip) when it cannot run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../../tests/lib
# shellcheck source=../../tests/lib/require.sh
. "$lib/require.sh"

# Within the cluster (the second form, for this script only): tunes the
# server for a large register, then runs the benchmark over the socket.
if [ "${1:-}" = --in-cluster ]; then
    shift
    java_home=$1 classpath=$2 size=$3
    shift 3
    # The default checkpoint distance (1 GB of WAL) would checkpoint every
    # few seconds of a bulk load, and the default 128 MB of buffers hold a
    # small part of a register of 10^7 machines. At wal_level minimal (no
    # replicas), the COPY load's tables are written once, not also to the
    # WAL. The peer's GIN index, built with the default 64 MB of
    # maintenance memory, took 27 minutes at 10^7 machines.
    psql -X -q -v ON_ERROR_STOP=1 -d postgres \
        -c "ALTER SYSTEM SET max_wal_size = '8GB'" -c "ALTER SYSTEM SET shared_buffers = '2GB'" \
        -c "ALTER SYSTEM SET maintenance_work_mem = '1GB'" \
        -c "ALTER SYSTEM SET wal_level = 'minimal'" -c "ALTER SYSTEM SET max_wal_senders = 0"
    "$lib/postgres-cluster.sh" ctl restart -m fast >/dev/null
    # pgjdbc reaches a Unix socket through junixsocket's socket factory. No
    # perf data file (-XX:-UsePerfData): its name is the JVM's pid, which
    # a JVM in another PID namespace may have too.
    url="jdbc:postgresql://localhost/register?socketFactory=org.newsclub.net.unix.AFUNIXSocketFactory\$FactoryArg"
    url+="&socketFactoryArg=$PGHOST/.s.PGSQL.$PGPORT"
    exec "$java_home/bin/java" -Xmx3g -XX:-UsePerfData -cp "$classpath" RegisterBench "$url" "$size" \
        --user "$HWID_PG_USER" --password-file "$HWID_PG_PASSWORD_FILE" "$@"
fi

if [ $# -lt 5 ]; then
    echo "usage: $0 CLASSPATH JAVA_HOME WORK_DIR DATABASES SIZE... [-- RegisterBench OPTION...]" >&2
    exit 2
fi
classpath=$1 java_home=$2 work=$3 databases=$4
shift 4
sizes=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    sizes+=("$1")
    shift
done
[ "${1:-}" = -- ] && shift
options=("$@")

hwid_require_file "$java_home/bin/java" "the JVM of this architecture"
for jar in ${classpath//:/ }; do
    hwid_require_file "$jar" "the register benchmark's class path"
done
mkdir -p "$work"

for size in "${sizes[@]}"; do
    # Beyond 10^6 machines the library's batch add would take hours here:
    # all but the last 20,000 go straight into the tables.
    tail=()
    [ "$size" -le 1000000 ] || tail=(--library-tail 20000)
    case ",$databases," in *,sqlite,*)
        file=$work/register-$size.db
        rm -f "$file" "$file-wal" "$file-shm"
        status=0
        # The heap holds a few batches of generated machines and the
        # identities looked for: as much for 10^7 machines as for 10^5.
        "$java_home/bin/java" -Xmx3g -XX:-UsePerfData -cp "$classpath" RegisterBench "$file" "$size" \
            "${tail[@]}" "${options[@]}" || status=$?
        rm -f "$file" "$file-wal" "$file-shm"
        [ "$status" -eq 0 ] || exit "$status"
        ;;
    esac
    case ",$databases," in *,postgresql,*)
        # The data directory on WORK_DIR's disk: at 10^7 machines the
        # cluster needs tens of gigabytes, more than a tmpfs in memory.
        data=$work/postgresql-$size
        rm -rf "$data"
        "$lib/postgres-cluster.sh" --data-dir "$data" -- "$0" --in-cluster "$java_home" "$classpath" "$size" \
            "${tail[@]}" "${options[@]}"
        ;;
    esac
done
