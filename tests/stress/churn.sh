#!/bin/bash
# Calls while interfaces appear and vanish: one loop deletes and re-creates
# eth1 and renames wlan0 away and back while the JVM calls getCryptedHid
# for some seconds. Every answer must be a well-formed record whose MAC
# entries come from the known interfaces, in order.
#
#   fixture.sh churn.sh JAVA_HOME LIBRARY_DIR CLASSPATH KEY SECONDS
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
[ -n "${HWID_EXPECTED_MACS:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
jvm=("${@:1:4}") seconds=$5

# The fixture leaves wlan0 out; here it comes and goes under its name.
ip link add wlan0 address 02:00:00:00:00:a0 type veth peer name wlan0-peer
eth1_mac=$(ip -br link show eth1 | awk '{ print $3 }')
(
    set +e
    while :; do
        ip link del eth1
        # A veth, as the fixture's tap device cannot be made again without
        # /dev/net/tun in the fixture's /dev.
        ip link add eth1 address "$eth1_mac" type veth peer name eth1-peer
        ip link set wlan0 name wlan0-away
        ip link set wlan0-away name wlan0
    done
) >/dev/null 2>&1 &
churner=$!
trap 'kill $churner' EXIT

# In list order: the fixture's eth0, eth1 and wlan1, and this wlan0.
known=$(sed 's/;/,/g; s/,$//' <<<"$HWID_EXPECTED_MACS" | awk -F, '{ print $1 "," $2 ",0200000000A0," $3 }')
"$here/../lib/jvm-check.sh" "${jvm[@]}" -Dhwid.known.macs="$known" watch "$seconds"
