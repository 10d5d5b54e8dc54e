#!/bin/bash
# The build tree's hwid-register launcher on the test JDK: it finds the
# register's jar, the decoders' jar and Debian's JDBC drivers, and runs a
# machine from add to find with the command's exit statuses.
# Usage: launcher.sh LAUNCHER JAVA_HOME
set -uo pipefail
launcher=$1
export JAVA_HOME=$2
here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
hwid_require_file /usr/share/java/sqlite-jdbc.jar "libxerial-sqlite-jdbc-java"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HWID_REGISTER_DB=$work/register.db
identity=hwid1.n-aaaaaaaaaaaaaaaaaaaaaaaaba.m-aaaaaaaaaaaaaaaaaaaaaaaaca

"$launcher" --help >"$work/out" 2>&1 || fail "--help exits $?"
has_text "$work/out" "Usage: hwid-register"
"$launcher" add L-1 host-a --identity "$identity" >"$work/out" 2>&1 || fail "add exits $?"
has_text "$work/out" "L-1 host-a: 2 parts"
"$launcher" find --identity "$identity" --require all >"$work/out" 2>&1 || fail "find exits $?"
has_text "$work/out" "L-1 host-a: 2 of 2 parts in common"
"$launcher" find --identity hwid1.n-aaaaaaaaaaaaaaaaaaaaaaaada >"$work/out" 2>&1
[ $? -eq 1 ] || fail "find without a match must exit 1"
"$launcher" add L-1 host-b >"$work/out" 2>&1
[ $? -eq 2 ] || fail "add without an identity must exit 2"
finish
