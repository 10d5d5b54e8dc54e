#!/bin/bash
# A full disk under the register: the batch that meets it fails with a clear
# error, every batch committed before it is there whole, the failed one not
# at all, and once there is space again the register takes writes again.
# The register (the SQLite file, or PostgreSQL's whole data directory) lives
# on a small tmpfs of a mount namespace of this test's own, filled up but
# for room for a few batches before they start.
#   disk-full.sh JAVA CLASSPATH sqlite|postgresql
set -uo pipefail
java=$1 classpath=$2 kind=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"

if [ "${HWID_DISK_FULL_STAGE:-}" = "" ]; then
    hwid_require_root "mounts a small tmpfs in a mount namespace of its own"
    hwid_require_file /usr/share/java/sqlite-jdbc.jar "libxerial-sqlite-jdbc-java"
    hwid_require_file /usr/share/java/postgresql.jar "libpostgresql-jdbc-java"
    directory=$(mktemp -d)
    trap 'rm -rf "$directory"' EXIT
    # The server, run as nobody, must reach its data directory in here.
    chmod 0755 "$directory"
    # PostgreSQL's data directory takes some 40 MB before the register does.
    size=4m
    [ "$kind" = sqlite ] || size=96m
    HWID_DISK_FULL_STAGE=mounted HWID_DISK_FULL_DIR=$directory HWID_DISK_FULL_SIZE=$size \
        unshare --mount --propagation private "$0" "$@"
    exit
fi

directory=$HWID_DISK_FULL_DIR
small=$directory/small
if [ "$HWID_DISK_FULL_STAGE" = mounted ]; then
    mkdir "$small"
    mount -t tmpfs -o "size=$HWID_DISK_FULL_SIZE,mode=0755" hwid-disk-full "$small"
    if [ "$kind" = postgresql ]; then
        HWID_DISK_FULL_STAGE=cluster exec "$here/../lib/postgres-cluster.sh" --data-dir "$small/cluster" -- "$0" "$@"
    fi
fi

run() {
    "$java" -Xmx256m -XX:-UsePerfData -cp "$classpath" org.hwid.register.DiskFull "$1" "$kind" "$small/register.db" "${@:2}"
}
run open || exit 1
if [ "$kind" = postgresql ]; then
    # A fresh WAL segment, with the one before it kept for reuse: the batches
    # meet the full disk when a table grows, not when the WAL needs a file.
    psql -X -q -c "SELECT pg_switch_wal()" -c CHECKPOINT >/dev/null || exit 1
fi
# Room for a few batches: PostgreSQL's tables and indexes grow by more at once.
room=$((256 * 1024))
[ "$kind" = sqlite ] || room=$((1024 * 1024))
free=$(df --output=avail -B1 "$small" | tail -n 1)
fallocate -l $((free - room)) "$small/filler" || exit 1
output=$(run fill)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the batches did not end as they should (exit $status)"
committed=$(sed -n 's/^committed \([0-9][0-9]*\) batches$/\1/p' <<<"$output")
refusal=$(grep '^batch [0-9]* refused: ' <<<"$output")
case $kind in
    sqlite) expect_contains "the refusal" "$refusal" "the register could not be changed" "database or disk is full" ;;
    postgresql) expect_contains "the refusal" "$refusal" "the register could not be changed" "No space left on device" ;;
esac
rm "$small/filler"
if [ -n "$committed" ]; then
    [ "$committed" -ge 1 ] || fail "the first batch already failed: the test left too little space"
    run check "$committed" || fail "the register after the full disk is not the one committed"
fi
finish
