#!/bin/bash
# The PostgreSQL fixture itself (tests/lib/postgres-cluster.sh): the server
# runs as nobody, the register's role needs its password, the server
# listens on the namespace's loopback only; a cluster whose fixture is killed
# leaves no server behind; and a missing server skips, or fails under CI=true.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../lib
. "$lib/assert.sh"
. "$lib/require.sh"
fixture=$lib/postgres-cluster.sh
hwid_require_root "runs PostgreSQL as nobody in namespaces of its own"
hwid_require_file /usr/lib/postgresql/15/bin/initdb "Debian's postgresql"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Inside: who runs the server, and what the role's password opens.
inside=$(
    "$fixture" -- bash -c '
        password=$(cat "$HWID_PG_PASSWORD_FILE")
        echo "owner: $(stat -c %U "$HWID_PG_DATA")"
        echo "server user: $(ps -o user= -p "$(head -n 1 "$HWID_PG_DATA/postmaster.pid")")"
        echo "password file mode: $(stat -c %a "$HWID_PG_PASSWORD_FILE")"
        echo "with the password: $(PGPASSWORD=$password psql -X -Atc "select current_user" -h 127.0.0.1 -U register 2>&1)"
        echo "over the socket: $(PGPASSWORD=$password psql -X -Atc "select current_user" -U register 2>&1)"
        echo "without: $(PGPASSWORD=wrong psql -X -Atc "select 1" -h 127.0.0.1 -U register 2>&1)"
        echo "listening: $(ss -Hltn | awk "{print \$4}" | sort | tr "\n" " ")"
    ' 2>&1
)
echo "$inside"
expect_contains "the cluster" "$inside" \
    "owner: nobody" "server user: nobody" "password file mode: 600" \
    "with the password: register" "over the socket: register" \
    'password authentication failed for user "register"' \
    "listening: 127.0.0.1:5432 "

# Killed with SIGKILL while its command runs: the server must end too.
mkfifo "$scratch/ready"
# Opened for reading and writing, so that the open does not wait for the
# fixture, and the read's timeout holds should the fixture never write.
exec 3<>"$scratch/ready"
"$fixture" -- bash -c 'echo up >'"$scratch"'/ready; sleep 600' &
fixture_pid=$!
read -r -t 60 _ <&3 || fail "the fixture did not run its command within 60 s"
# The server is the fixture's descendant that runs postgres as nobody.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}
server= cluster=
for pid in $(descendants "$fixture_pid"); do
    args=$(ps -o user=,args= -p "$pid")
    if [[ $args =~ ^nobody\ +/usr/lib/postgresql/15/bin/postgres\ -D\ (/tmp/hwid-postgres\.[^/]+)/data$ ]]; then
        server=$pid cluster=${BASH_REMATCH[1]}
    fi
done
[ -n "$server" ] || fail "no server found under the fixture"
kill -KILL "$fixture_pid"
wait "$fixture_pid" 2>/dev/null
# The kernel ends a PID namespace's processes once its first one dies;
# waiting for it takes no luck, and a server still there after 30 s is left
# behind.
if [ -n "$server" ] && ! timeout 30 tail --pid="$server" -f /dev/null; then
    fail "the server $server outlived its killed fixture"
    kill -KILL "$server"
fi
# The cluster's tmpfs went with the mount namespace: only the empty
# directory it was mounted on is left, and this removes it.
if [ -n "$cluster" ] && ! rmdir "$cluster"; then
    fail "the killed fixture left files in $cluster: $(ls -A "$cluster" | head)"
fi

# No server to run: a skip on a laptop, a failure under CI.
for ci in false true; do
    output=$(CI=$ci HWID_PG_BIN=$scratch/none "$fixture" -- true 2>&1)
    status=$?
    want=77
    [ $ci = true ] && want=1
    [ "$status" -eq "$want" ] || fail "CI=$ci without initdb: exit $status, want $want ($output)"
    expect_contains "CI=$ci without initdb" "$output" "needs $scratch/none/initdb"
done
finish
