#!/bin/bash
# The identity benchmark's network: run inside a private network namespace
# (unshare -n). Creates the four interfaces the library asks for, eth0 and
# wlan0 as veth devices, eth1 and wlan1 as tap devices, each up and holding
# an address from the loopback range: Java's NetworkInterface does not see an
# interface without an address, and the JDK route is only comparable when it
# finds all four. Then runs its arguments.
set -euo pipefail

if [ "$(readlink /proc/self/ns/net)" = "$(readlink /proc/1/ns/net)" ]; then
    echo "fixture.sh: refusing to change the host's network; run it under unshare -n" >&2
    exit 2
fi

ip link set lo up
ip link add eth0 type veth peer name eth0-peer
ip link add wlan0 type veth peer name wlan0-peer
ip tuntap add dev eth1 mode tap
ip tuntap add dev wlan1 mode tap

host=2
for name in eth0 eth1 wlan0 wlan1; do
    ip address add "127.0.1.$host/32" dev "$name"
    ip link set "$name" up
    host=$((host + 1))
done

exec "$@"
