#!/bin/bash
# Calls while interfaces appear and vanish: in a private network namespace
# one loop adds and deletes eth1 and renames wlan0 away and back while the
# JVM calls getCryptedHid for some seconds. Every answer must be a
# well-formed record whose MAC entries come from the known interfaces, in
# order.
#
#   churn.sh JAVA HWID_JAR CHECK_JAR LIBRARY_DIR KEY SECONDS
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
hwid_require_root
hwid_require_command unshare util-linux
hwid_require_command ip iproute2
JAVA=$1 HWID_JAR=$2 CHECK_JAR=$3 LIBRARY_DIR=$4 HWID_KEY=$5 SECONDS_TO_RUN=$6
hwid_require_file "$JAVA" "the JVM under test"
export JAVA HWID_JAR CHECK_JAR LIBRARY_DIR HWID_KEY SECONDS_TO_RUN here

exec unshare -n bash -c '
    set -euo pipefail
    . "$here/jvm-run.sh"
    add_eth0
    ip link add wlan0 address 02:00:00:00:00:a0 type veth peer name peer2
    (
        set +e
        while :; do
            ip link add eth1 address 02:00:00:00:00:e1 type veth peer name peer1
            ip link del eth1
            ip link set wlan0 name wlan0-away
            ip link set wlan0-away name wlan0
        done
    ) >/dev/null 2>&1 &
    churner=$!
    trap "kill $churner" EXIT
    reliability_check -Dhwid.known.macs=0AF012345678,0200000000E1,0200000000A0 \
        ReliabilityCheck watch "$SECONDS_TO_RUN"'
