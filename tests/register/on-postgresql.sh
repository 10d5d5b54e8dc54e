#!/bin/bash
# Runs a register test beside a PostgreSQL cluster of its own
# (tests/lib/postgres-cluster.sh), naming the cluster's database to it with
# -Dhwid.register.database=URL as its last argument: what the behaviour
# table and the other Java tests take to run on PostgreSQL.
#   on-postgresql.sh COMMAND [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/postgres-cluster.sh" -- \
    bash -c 'exec "$@" "-Dhwid.register.database=$HWID_PG_URL"' on-postgresql "$@"
