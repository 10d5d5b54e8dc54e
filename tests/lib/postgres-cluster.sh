#!/bin/bash
# A PostgreSQL cluster of its own for one command: the tests of the register
# and its benchmark run against a real server that nobody else shares.
#
#   postgres-cluster.sh [--data-dir DIR] -- COMMAND [ARG...]
#   postgres-cluster.sh ctl PG_CTL_ARG...     (from within COMMAND)
#
# The first form makes new PID, mount and network namespaces, mounts a tmpfs
# on a new directory of /tmp in them, creates a cluster there with initdb, starts it as the
# unprivileged user nobody, creates the role and database `register` (the
# role with a random password, so that clients take the password path) and
# runs COMMAND beside it. The server listens on 127.0.0.1:5432, which is
# free in a network namespace of its own, and on a Unix socket in the
# cluster's directory. Its exit status is COMMAND's.
#
# Nothing outlives COMMAND: the server is stopped when it ends, and if this
# script is killed instead, the kernel ends every process of the PID
# namespace (the server with them) and the tmpfs goes with the mount
# namespace, leaving only the empty directory it was mounted on
# (/tmp/hwid-postgres.*). --data-dir puts the data directory on DIR's file
# system instead of the tmpfs (it is created and must not exist yet) and
# removes it at the end; a killed run leaves it behind, but no server.
#
# COMMAND finds the cluster in its environment:
#   HWID_PG_URL            jdbc:postgresql://127.0.0.1:5432/register?user=register
#   HWID_PG_USER           register
#   HWID_PG_PASSWORD_FILE  a file that holds the role's password (mode 0600)
#   PGPASSFILE             the same password in libpq's form, which the JDBC
#                          driver reads when it is given no password
#   HWID_PG_DATA           the data directory
#   PGHOST, PGPORT, PGUSER, PGDATABASE
#                          psql's settings for the superuser over the socket
# and "postgres-cluster.sh ctl restart -m fast" runs pg_ctl on the cluster
# as the user the server runs as.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/require.sh"

pg_bin=${HWID_PG_BIN:-/usr/lib/postgresql/15/bin}
server_user=nobody
server_group=nogroup

# From /, since the caller's directory may be one that nobody cannot enter
# (a checkout in /root).
as_server_user() {
    (cd / && setpriv --reuid="$server_user" --regid="$server_group" --clear-groups -- "$@")
}

if [ "${1:-}" = ctl ]; then
    shift
    [ -n "${HWID_PG_DATA:-}" ] || { echo "postgres-cluster.sh ctl: no cluster (HWID_PG_DATA is unset)" >&2; exit 2; }
    as_server_user "$pg_bin/pg_ctl" -D "$HWID_PG_DATA" -l "$PGHOST/server.log" -w "$@"
    exit
fi

data_parent=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
        --data-dir) data_parent=$2; shift 2 ;;
        *) echo "usage: $0 [--data-dir DIR] -- COMMAND [ARG...]" >&2; exit 2 ;;
    esac
done
[ "${1:-}" = -- ] && [ $# -ge 2 ] || { echo "usage: $0 [--data-dir DIR] -- COMMAND [ARG...]" >&2; exit 2; }
shift

if [ "${HWID_PG_NAMESPACES:-}" != entered ]; then
    hwid_require_root "runs the server as $server_user in namespaces of its own"
    hwid_require_file "$pg_bin/initdb" "Debian's postgresql"
    hwid_require_file "$pg_bin/postgres" "Debian's postgresql"
    hwid_require_command unshare util-linux
    hwid_require_command setpriv util-linux
    hwid_require_command ip iproute2
    if [ -n "$data_parent" ]; then
        [ ! -e "$data_parent" ] || { echo "postgres-cluster.sh: $data_parent exists already" >&2; exit 2; }
        data_parent=$(realpath -m "$data_parent")
    fi
    # Should this script die, even by SIGKILL, unshare gets SIGKILL
    # (--pdeathsig), and then the namespace's first process (--kill-child),
    # and with it every process in the namespace. unshare holds SIGTERM and
    # SIGINT back while its child runs, so this script takes them instead.
    export HWID_PG_NAMESPACES=entered
    setpriv --pdeathsig KILL -- \
        unshare --pid --fork --kill-child --mount-proc --mount --propagation private --net \
        "$0" ${data_parent:+--data-dir "$data_parent"} -- "$@" &
    namespace_pid=$!
    trap 'kill -KILL "$namespace_pid" 2>/dev/null' TERM INT HUP
    status=0
    wait "$namespace_pid" || status=$?
    # A signal interrupts the first wait (the trap has killed unshare by
    # then); the second collects its status.
    if kill -0 "$namespace_pid" 2>/dev/null; then
        wait "$namespace_pid" || status=$?
    fi
    exit "$status"
fi
unset HWID_PG_NAMESPACES

ip link set lo up
# The tmpfs is mounted in this mount namespace only, so its files vanish
# with it; only the empty directory it is mounted on is seen outside.
# In /tmp whatever TMPDIR says: nobody must be able to reach it.
cluster=$(mktemp -d /tmp/hwid-postgres.XXXXXXXX)
mount -t tmpfs -o mode=0700,size=512m hwid-postgres "$cluster"
chown "$server_user:$server_group" "$cluster"
if [ -n "$data_parent" ]; then
    mkdir -m 0700 "$data_parent"
    chown "$server_user:$server_group" "$data_parent"
    # The server reaches DIR through the tmpfs, since DIR's own parents may
    # be closed to it (a checkout in /root).
    mkdir "$cluster/disk"
    mount --bind "$data_parent" "$cluster/disk"
    data=$cluster/disk/data
else
    data=$cluster/data
fi

stop_cluster() {
    as_server_user "$pg_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
    # pg_ctl returns when the postmaster's pid file is gone, while its
    # children may still be exiting with files of the tmpfs open (the
    # unmount then failed with "target is busy"). Every process of the
    # server's user in this PID namespace is the server's: wait for them all,
    # a minute at the most.
    local tenths=0
    while pgrep -u "$server_user" >/dev/null && [ "$tenths" -lt 600 ]; do
        sleep 0.1
        tenths=$((tenths + 1))
    done
    if [ -n "$data_parent" ]; then
        umount "$cluster/disk"
        rm -rf "$data_parent"
    fi
    umount "$cluster" && rmdir "$cluster"
}
trap stop_cluster EXIT

# A clear failure with the server's own words when it does not come up.
fail_with_log() {
    echo "postgres-cluster.sh: $1; its log:" >&2
    tail -n 20 "$2" >&2
    exit 1
}

as_server_user "$pg_bin/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 --no-instructions \
        >"$cluster/initdb.log" 2>&1 \
    || fail_with_log "initdb failed" "$cluster/initdb.log"
cat >"$data/pg_hba.conf" <<'EOF'
# Only the superuser over the socket (a directory only nobody and root may
# enter) goes without a password; the register's role always needs one.
local all postgres trust
local all register scram-sha-256
host  all register 127.0.0.1/32 scram-sha-256
EOF
cat >>"$data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = 5432
unix_socket_directories = '$cluster'
EOF

as_server_user "$pg_bin/pg_ctl" -D "$data" -l "$cluster/server.log" -w start >/dev/null \
    || fail_with_log "the server did not start" "$cluster/server.log"

password_file=$cluster/password
(umask 077 && od -An -tx1 -N18 /dev/urandom | tr -d ' \n' >"$password_file")
# The password reaches psql on its standard input, so that it appears in no
# process's arguments.
{
    printf '\\set password %s\n' "$(cat "$password_file")"
    echo "CREATE ROLE register LOGIN PASSWORD :'password';"
    echo "CREATE DATABASE register OWNER register;"
} | "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$cluster" -U postgres -d postgres >/dev/null

# A password file in libpq's form, which the JDBC driver reads too, lets a
# client that is given the URL alone log in with the password.
(umask 077 && echo "127.0.0.1:5432:*:register:$(cat "$password_file")" >"$cluster/pgpass")
export PGPASSFILE=$cluster/pgpass
export HWID_PG_URL=jdbc:postgresql://127.0.0.1:5432/register?user=register
export HWID_PG_USER=register
export HWID_PG_PASSWORD_FILE=$password_file
export HWID_PG_DATA=$data
export HWID_PG_BIN=$pg_bin
export PGHOST=$cluster PGPORT=5432 PGUSER=postgres PGDATABASE=register

status=0
"$@" || status=$?
exit "$status"
