#!/bin/bash
# `hwid probe`'s judgement of what a part is, on interfaces that a network
# namespace can make on any kernel (bridge, veth and macvlan), each in a
# namespace of its own with its own sysfs; and the container verdict of a
# process given network, mount and PID namespaces of its own. Bonds,
# ipvlans, addresses set away and back and the stale /.dockerenv need a
# kernel with more drivers or namespaces that are the machine's own, and
# are checked in the VM tier (probe-vm.sh) and on crafted trees
# (lifetime_test.cpp).
#
# Usage: verdicts.sh PATH-TO-hwid
set -uo pipefail
hwid=$1
. "$(dirname "$0")/../lib/require.sh"
hwid_require_root "creates private network, mount and PID namespaces"
hwid_require_command ip "Debian package iproute2"
hwid_require_command unshare "Debian package util-linux"
. "$(dirname "$0")/../lib/assert.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# probe_after SETUP [OPTION]: hwid probe in a network namespace after SETUP.
probe_after() {
    unshare --net --mount --propagation private -- \
        bash -c "$1 && mount -t sysfs hwid-sys /sys && exec \"\$0\" probe ${2:-}" "$hwid" >"$work/probe" 2>&1 \
        || fail "probe after '$1' exited $?: $(cat "$work/probe")"
}

# A bridge made without an address takes its port's: the same one whenever
# it is made again over that port.
set_port="ip link add enp0s3 type veth peer name peer0 && ip link set enp0s3 address 02:0a:0b:0c:0d:0e"
for round in first again; do
    probe_after "$set_port && ip link add eth0 type bridge && ip link set enp0s3 master eth0"
    has_line "$work/probe" "  eth0      answers  02:0A:0B:0C:0D:0E"
    has_line "$work/probe" "  eth0      taken from enp0s3: set by software: lasts as long as whatever sets it"
    has_text "$work/probe" "; device: virtual: bridge; type: 1 (Ethernet); taken from: enp0s3"
done
probe_after "$set_port && ip link add eth0 type bridge && ip link set enp0s3 master eth0" --json
has_text "$work/probe" ',"kind":"virtual","removable":false,"shared_default":null,"address":"inherited","taken_from":"enp0s3"}'
# Set by hand, the bridge's address is its own, whatever its port's.
probe_after "$set_port && ip link add eth0 type bridge && ip link set enp0s3 master eth0 &&
    ip link set eth0 address 02:0a:0b:0c:0d:0e"
has_line "$work/probe" "  eth0      set by software: lasts as long as whatever sets it"
# A macvlan draws an address of its own beside its lower device's.
probe_after "$set_port && ip link add link enp0s3 name wlan1 type macvlan"
has_line "$work/probe" "  wlan1     random: changes whenever the interface is created"

# New network, mount and PID namespaces are a container's, whether or not
# a runtime left its name.
unshare --net --mount --pid --fork --mount-proc "$hwid" probe >"$work/unshared" 2>&1 \
    || fail "probe in new namespaces exited $?: $(cat "$work/unshared")"
grep -qE '^  container        ' "$work/unshared" && ! grep -qE '^  container        none' "$work/unshared" \
    || fail "no container in new namespaces: $(cat "$work/unshared")"
grep -qE '^                   namespaces: its own pid:\[[0-9]+\]' "$work/unshared" \
    || fail "the PID namespace of its own is not shown: $(cat "$work/unshared")"
grep -qE '^Likely to last: 0 of 0 answering parts \(in a container: ' "$work/unshared" \
    || fail "the summary does not name the container: $(cat "$work/unshared")"

finish
