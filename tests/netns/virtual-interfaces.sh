#!/bin/bash
# Runs the machine-parts test binary in a private network and mount
# namespace that holds only software interfaces, with sysfs mounted anew so
# that /sys/class/net shows them (and not the host's): a bridge with a veth
# port, a veth pair, a tun and a tap device, a macvlan on a veth, a VXLAN and
# an IFB device, and where the kernel offers them a dummy, a VLAN and a
# macvlan on the dummy, and a bond. Every address that can be set is set
# (tun has none, IFB refuses one), so none is random or zero.
# The names created are given to the binary in HWID_VIRTUAL_INTERFACES.
#
# Usage: virtual-interfaces.sh TEST-BINARY
set -euo pipefail
here=$(cd "$(dirname "$0")/../lib" && pwd)
. "$here/require.sh"

if [ "${HWID_VIRTUAL_INTERFACES_INSIDE:-}" != yes ]; then
    hwid_require_root "creates a private network namespace"
    hwid_require_command ip "Debian package iproute2"
    hwid_require_command unshare "Debian package util-linux"
    hwid_require_file /dev/net/tun "tap and tun devices"
    HWID_VIRTUAL_INTERFACES_INSIDE=yes exec unshare --net --mount --propagation private -- "$0" "$@"
fi
unset HWID_VIRTUAL_INTERFACES_INSIDE

created=(lo)
# add NAME ARGS...: creates the interface NAME with `ip link add NAME ARGS`.
add() {
    local name=$1
    shift
    ip link add "$name" "$@"
    created+=("$name")
}

add br0 type bridge
add ve0 type veth peer name ve1
created+=(ve1)
ip link set ve1 master br0
add vp0 type veth peer name vp1
created+=(vp1)
ip tuntap add dev tn0 mode tun
ip tuntap add dev tp0 mode tap
created+=(tn0 tp0)
add mv0 link vp0 type macvlan
add vx0 type vxlan id 42 dstport 4789
add ifb0 type ifb

# These need kernel modules (dummy, 8021q, macvlan, bonding) that a
# container's kernel may lack; the crafted trees of the unit tier cover
# their sysfs layout either way.
if ip link add dm0 type dummy 2>/dev/null; then
    created+=(dm0)
    if ip link add link dm0 name dm0.7 type vlan id 7 2>/dev/null; then created+=(dm0.7); fi
    if ip link add link dm0 name mvd0 type macvlan 2>/dev/null; then created+=(mvd0); fi
else
    echo "note: this kernel makes no dummy interfaces; the dummy, VLAN and macvlan on it are not tried" >&2
fi
if ip link add bd0 type bond 2>/dev/null; then
    created+=(bd0)
else
    echo "note: this kernel makes no bonds" >&2
fi

# Addresses of a physical maker's range, as a tool that disguises an
# interface would set, so that nothing is left out for being random or zero.
host=1
for name in "${created[@]}"; do
    case $name in lo | tn0 | ifb0) continue ;; esac
    ip link set "$name" address "$(printf '00:1b:21:0a:20:%02x' "$host")"
    host=$((host + 1))
done

mount -t sysfs hwid-sysfs /sys
HWID_VIRTUAL_INTERFACES="${created[*]}" exec "$@"
