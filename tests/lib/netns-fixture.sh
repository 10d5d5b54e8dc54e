#!/bin/bash
# Runs a command in a private network and mount namespace whose interfaces
# and disk nodes are known, so that the machine identity is exact:
#
#   eth0    veth     0A:F0:12:34:56:78   (its peer is enp0s3, a name the
#                                         identity must not consider)
#   eth1    tap      02:00:5E:10:0A:F0
#   wlan0   absent   (a gap in the middle of the list)
#   wlan1   tun      no hardware address: twelve zero digits
#
# With --addressed (the identity benchmark, which compares the JDK's
# NetworkInterface route: it sees only interfaces that are up and hold an
# address) all four are there, up, each with an address from the loopback
# range: wlan0 a veth device with 02:00:5E:10:0A:F1, wlan1 a tap device with
# 02:00:5E:10:0A:F2.
#
# /dev is a fresh tmpfs holding only what programs need, so no disk answers:
# /dev/sda is a character device that is not a disk (a bind of /dev/null),
# /dev/hdb a directory, the other listed nodes are missing.
#
# Exported to the command:
#   HWID_EXPECTED_MACS        the MAC list the probes must produce
#   HWID_EXPECTED_RECORD      the whole identity record
#   HWID_EXPECTED_RECORD_HEX  the record in hexadecimal
#
# Usage: netns-fixture.sh [--addressed] COMMAND [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/require.sh"

if [ "${HWID_NETNS_FIXTURE:-}" != inside ]; then
    hwid_require_root "creates a private network namespace"
    hwid_require_command ip "Debian package iproute2"
    hwid_require_command unshare "Debian package util-linux"
    hwid_require_file /dev/net/tun "tap and tun devices"
    HWID_NETNS_FIXTURE=inside exec unshare --net --mount --propagation private -- "$0" "$@"
fi
addressed=false
if [ "${1:-}" = --addressed ]; then
    addressed=true
    shift
fi

ip link add eth0 type veth peer name enp0s3
ip link set eth0 address 0a:f0:12:34:56:78
ip link set enp0s3 address 02:ba:dd:0e:e0:01
ip tuntap add dev eth1 mode tap
ip link set eth1 address 02:00:5e:10:0a:f0
if $addressed; then
    ip link add wlan0 type veth peer name wlan0-peer
    ip link set wlan0 address 02:00:5e:10:0a:f1
    ip tuntap add dev wlan1 mode tap
    ip link set wlan1 address 02:00:5e:10:0a:f2
    host=2
    for name in eth0 eth1 wlan0 wlan1; do
        ip address add "127.0.1.$host/32" dev "$name"
        ip link set "$name" up
        host=$((host + 1))
    done
    HWID_EXPECTED_MACS="0AF012345678;02005E100AF0;02005E100AF1;02005E100AF2;"
else
    ip tuntap add dev wlan1 mode tun
    HWID_EXPECTED_MACS="0AF012345678;02005E100AF0;000000000000;"
fi
ip link set lo up

# Build the new /dev aside while the real one is still visible, then move
# it into place.
newdev=$(mktemp -d)
mount -t tmpfs -o mode=0755 hwid-dev "$newdev"
for node in null zero full random urandom tty; do
    touch "$newdev/$node"
    mount --bind "/dev/$node" "$newdev/$node"
done
mkdir "$newdev/shm" "$newdev/pts"
mount -t tmpfs -o mode=1777 hwid-shm "$newdev/shm"
ln -s /proc/self/fd "$newdev/fd"
ln -s /proc/self/fd/0 "$newdev/stdin"
ln -s /proc/self/fd/1 "$newdev/stdout"
ln -s /proc/self/fd/2 "$newdev/stderr"
touch "$newdev/sda"
mount --bind /dev/null "$newdev/sda"
mkdir "$newdev/hdb"
mount --move "$newdev" /dev
rmdir "$newdev"

export HWID_EXPECTED_MACS
export HWID_EXPECTED_RECORD="MAC: ${HWID_EXPECTED_MACS}HDD: "
. "$here/hex.sh"
HWID_EXPECTED_RECORD_HEX=$(hwid_hex "$HWID_EXPECTED_RECORD")
export HWID_EXPECTED_RECORD_HEX
unset HWID_NETNS_FIXTURE
exec "$@"
