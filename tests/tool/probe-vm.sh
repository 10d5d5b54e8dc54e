#!/bin/bash
# `hwid probe` on the test VM's emulated hardware (run by tests/vm/guest.sh,
# as root, after it laid out the nodes and interfaces): eth0 (e1000, which
# QEMU gives its own PCI subsystem vendor) and eth1 (virtio-net) are the
# hypervisor's NICs with the addresses the qemu command line gave them,
# wlan0 a dummy whose address was given, wlan1 a tun device, and eth2,
# which the identity does not read, has qemu's default MAC; the four ATA
# disks behind the listed nodes are QEMU's by their firmware revision and
# controller whatever model qemu gave them, and /dev/hda and /dev/sdb are
# one disk. The
# guest's root is the host's tree, given a /.dockerenv here if it has none:
# a stale file on a machine whose namespaces are the kernel's initial ones.
# Then the disks that no node reads, by device numbers; a node made for a
# partition, which answers root only; a process in namespaces of its own;
# nobody, who may read no drive node; and last the interfaces stacked on the
# NICs in a network namespace (qemu's default MAC, a USB NIC, bridge,
# ipvlan, bond, an address set away and back).
#
# Usage: probe-vm.sh PATH-TO-hwid LIBRARY_DIR
set -uo pipefail
hwid=$1 library_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/assert.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
namespace=hwid-verdicts
# Deleting the namespace gives the NICs back to the guest's own.
leave_namespace() {
    ip -n "$namespace" link del bond0 2>/dev/null
    ip netns del "$namespace" 2>/dev/null
}

[ -e /.dockerenv ] || : >/.dockerenv

"$hwid" probe >"$work/probe" 2>&1 || fail "probe exited $?: $(cat "$work/probe")"
emulated="an emulated NIC (QEMU): its address lasts as long as the virtual machine's configuration keeps it"
paravirtual="a paravirtual NIC (virtio): its address lasts as long as the virtual machine's configuration keeps it"
has_line "$work/probe" "  eth0      $emulated"
has_text "$work/probe" "addr_assign_type: 0 (permanent); permanent address: 02:A0:F0:0A:10:01; device: emulated by QEMU, driver e1000; bus: pci; PCI: 8086:100e, subsystem 1af4:1100;"
has_line "$work/probe" "  eth1      $paravirtual"
has_text "$work/probe" "addr_assign_type: 0 (permanent); permanent address: 02:B1:C2:D3:E4:F5; device: paravirtual (virtio), driver virtio_net; bus: virtio; PCI: 1af4:"
has_line "$work/probe" "  wlan0     set by software: lasts as long as whatever sets it"
has_line "$work/probe" "            addr_assign_type: 3 (set); device: virtual, no device behind it (dummy or the like); type: 1 (Ethernet)"
has_line "$work/probe" "  wlan1     no address of its own: the same zeros on every machine"
for node in /dev/hda /dev/hdc /dev/sda /dev/sdb; do
    has_line "$work/probe" "  $node  serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it"
done
# Each disk's facts, from the sysfs path on, and the signs of QEMU in them:
# /dev/hdc and /dev/hda (also /dev/sdb) are given real drives' models.
signs='firmware: 2\.5\+; bus: scsi; PCI: [0-9a-f]{4}:[0-9a-f]{4}, subsystem 1af4:1100; made by a hypervisor:'
for disk in "/dev/sda|QEMU HARDDISK|$signs vendor and model \(QEMU\), firmware" \
            "/dev/hdc|WDC WD10EZEX-08W|$signs firmware" "/dev/hda|Samsung SSD 860|$signs firmware"; do
    IFS='|' read -r node model facts <<<"$disk"
    grep -A1 -xF "  $node  serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it" "$work/probe" \
        | grep -qE "^            sysfs: /sys/devices/pci[^;]*/ata[0-9]+/[^;]*/block/[a-z]+; transport: ATA; vendor: ATA; model: $model; $facts revision \(QEMU\), controller.s PCI vendor \(QEMU\)" \
        || fail "$node is not told to be QEMU's by its signs: $(cat "$work/probe")"
done
has_line "$work/probe" "  interface eth2            52:54:00:12:34:56"
grep -qE '; same as: /dev/hda: the same disk$' "$work/probe" || fail "/dev/sdb is not told to be /dev/hda's disk: $(cat "$work/probe")"
grep -qE '^  virtual machine  QEMU(,|$)' "$work/probe" || fail "the VM is not QEMU first: $(cat "$work/probe")"
grep -qE '^                   /sys/class/dmi/id/sys_vendor: QEMU(;|$)' "$work/probe" \
    || fail "the firmware's vendor is not shown: $(cat "$work/probe")"
has_text "$work/probe" "; PCI devices: "
# The processor's own word: QEMU's TCG or KVM, whichever runs the guest.
grep -qE '; CPUID: hypervisor bit, leaf 0x40000000 (TCGTCGTCGTCG|KVMKVMKVM);' "$work/probe" \
    || fail "the CPUID hypervisor leaf is not read: $(cat "$work/probe")"
has_line "$work/probe" "  container        none: every namespace is the machine's"
has_text "$work/probe" "/.dockerenv: present, but every namespace is the machine's: left over"
grep -qE '^Likely to last: 0 of 8 answering parts \(on a virtual machine: QEMU' "$work/probe" \
    || fail "no summary of no lasting part in 8 on QEMU: $(cat "$work/probe")"

# The disks that no listed node reads, by the device numbers behind the
# nodes: /dev/sda and /dev/sdb are not the kernel's sda and sdb here.
read_disks=
for node in /dev/hd[a-d] /dev/sd[ab]; do
    [ -b "$node" ] || continue
    disk=$(readlink -f "/sys/dev/block/$((0x$(stat -c %t "$node"))):$((0x$(stat -c %T "$node")))")
    [ -e "$disk/partition" ] && disk=${disk%/*}
    read_disks="$read_disks ${disk##*/} "
done
for entry in /sys/block/*; do
    [ -e "$entry/device" ] || continue
    name=${entry##*/}
    case $read_disks in
        *" $name "*)
            grep -qE "^  disk /dev/$name( |$)" "$work/probe" && fail "disk $name is read by a node but listed"
            continue ;;
    esac
    case $name in
        # Unread, under the name of a listed node: that node is another disk's.
        sda | sdb) has_line "$work/probe" "  disk /dev/$name (that node is another device's)" ;;
        *) grep -qE "^  disk /dev/$name( |$)" "$work/probe" || fail "disk $name is read by no node but not listed" ;;
    esac
done

# A node made for a partition: root is answered there, others are not.
short=/dev/hwid-vm/short
{ head -c 446 /dev/zero
  printf '\x00\x00\x02\x00\x83\x00\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00'
  head -c 48 /dev/zero
  printf '\x55\xaa'; } >"$short" && partx --add "$short" || fail "cannot partition the short disk"
short_disk=$(readlink -f "/sys/dev/block/$((0x$(stat -c %t "$short"))):$((0x$(stat -c %T "$short")))")
rm -f /dev/hdd
mknod -m 644 /dev/hdd b $(tr ':' ' ' <"$short_disk/${short_disk##*/}1/dev") || fail "cannot make a partition's node"
"$hwid" probe >"$work/partition" 2>&1 || fail "probe exited $?: $(cat "$work/partition")"
grep -qE '^  /dev/hdd  answers  "SN42 *"$' "$work/partition" || fail "the partition's node does not answer root: $(cat "$work/partition")"
has_text "$work/partition" "partition: 1 of its disk; sysfs: /sys/devices/"
. "$here/../lib/copy-for-others.sh"
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$hwid" "$library_dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env LD_LIBRARY_PATH="$for_others$library_dir" "$for_others$hwid" probe >"$work/partition-nobody" 2>&1
rm -rf "$for_others"
has_line "$work/partition-nobody" "  /dev/hdd  silent   a partition's node: the kernel answers the identity request there only to root (CAP_SYS_RAWIO), and to others only on the disk's own node"

# New network, mount and PID namespaces, as a container has, without the
# stale file (the guest's writes are its own).
rm -f /.dockerenv
unshare --net --mount --pid --fork --mount-proc "$hwid" probe >"$work/unshared" 2>&1 \
    || fail "probe in new namespaces exited $?: $(cat "$work/unshared")"
: >/.dockerenv
has_line "$work/unshared" "  container        namespaces of its own, no runtime named"
grep -qE "^                   namespaces: its own pid:\[[0-9]+\]; the machine's user, uts, ipc, cgroup;" "$work/unshared" \
    || fail "the namespaces of its own are not shown: $(cat "$work/unshared")"

# nobody reads no drive node, but what it can read is still told.
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$hwid" "$library_dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env LD_LIBRARY_PATH="$for_others$library_dir" "$for_others$hwid" probe >"$work/nobody" 2>&1 \
    || fail "probe as nobody exited $?: $(cat "$work/nobody")"
rm -rf "$for_others"
has_line "$work/nobody" "  eth0      $emulated"
grep -qE '^  virtual machine  QEMU(,|$)' "$work/nobody" || fail "the VM is not QEMU first as nobody: $(cat "$work/nobody")"
has_text "$work/nobody" "/.dockerenv: present, but nothing else says so"
grep -qE '^Likely to last: 0 of 4 answering parts' "$work/nobody" \
    || fail "no summary of no lasting part in 4 as nobody: $(cat "$work/nobody")"

# Interfaces stacked on the NICs, in a network namespace of their own that
# `ip netns exec` gives its own sysfs. This comes last: a NIC whose address
# was set, even to its own, keeps "set" as its assignment.
trap 'leave_namespace; rm -rf "$work"' EXIT
ip netns add "$namespace" && for nic in eth0 eth1 eth2; do ip link set "$nic" netns "$namespace"; done \
    || fail "cannot move the NICs into a namespace"
in_namespace() { ip netns exec "$namespace" "$@"; }
probe_after() {
    in_namespace sh -c "$1" || fail "cannot set up: $1"
    in_namespace "$hwid" probe >"$work/stacked" 2>&1 || fail "probe after '$1' exited $?: $(cat "$work/stacked")"
}
probe_after 'ip link set eth0 down && ip link set eth0 name enp0s3 && ip link add eth0 type bridge && ip link set enp0s3 master eth0'
has_line "$work/stacked" "  eth0      answers  02:A0:F0:0A:10:01"
has_line "$work/stacked" "  eth0      taken from enp0s3: $emulated"
has_text "$work/stacked" "device: virtual: bridge;"
in_namespace sh -c 'ip link del eth0 && ip link set enp0s3 name eth0' || fail "cannot take the bridge down"

probe_after 'ip link set eth0 name enp0s3 && ip link set eth2 name eth0'
has_line "$work/stacked" "  eth0      QEMU's default address, the same on every virtual machine started without one: tells no machine apart"
in_namespace sh -c 'ip link set eth0 name eth2 && ip link set enp0s3 name eth0' || fail "cannot give the names back"

usb_nic=$(basename "$(dirname "$(dirname "$(grep -l cdc_ether /sys/class/net/*/device/uevent 2>/dev/null | head -n 1)")")")
[ -n "$usb_nic" ] && [ "$usb_nic" != . ] || fail "no USB NIC: $(ls /sys/class/net)"
ip link set "$usb_nic" netns "$namespace" || fail "cannot move the USB NIC $usb_nic into the namespace"
probe_after "ip link set eth0 name enp0s3 && ip link set $usb_nic name eth0"
has_line "$work/stacked" "  eth0      an emulated USB NIC (QEMU): its address lasts as long as the virtual machine's configuration keeps it, and answers only while it is plugged in"
has_text "$work/stacked" "device: emulated by QEMU, driver cdc_ether; bus: usb; PCI: 1b36:000d,"
in_namespace sh -c "ip link set eth0 name $usb_nic && ip link set enp0s3 name eth0" || fail "cannot give the names back"

probe_after 'ip link add link eth0 name wlan1 type ipvlan mode l2'
has_line "$work/stacked" "  wlan1     taken from eth0: $emulated"
in_namespace ip link del wlan1 || fail "cannot remove the ipvlan"

probe_after 'ip link set eth0 down && ip link set eth1 down && ip link set eth1 name wlan1 &&
    ip link add bond0 type bond mode active-backup && ip link set eth0 master bond0 && ip link set wlan1 master bond0'
has_line "$work/stacked" "  wlan1     answers  02:A0:F0:0A:10:01"
# Bonding sets its first port's address too, to the one it had.
has_line "$work/stacked" "  eth0      set by software back to the device's permanent address; $emulated"
has_line "$work/stacked" "  wlan1     taken from bond0: taken from eth0: set by software back to the device's permanent address; $emulated"
has_text "$work/stacked" "bonding_slave/perm_hwaddr: 02:b1:c2:d3:e4:f5;"
has_text "$work/stacked" "; same as: eth0: the same address"
in_namespace sh -c 'ip link del bond0 && ip link set wlan1 name eth1' || fail "cannot take the bond down"

probe_after 'ip link set eth0 address 02:00:00:00:00:e0'
has_line "$work/stacked" "  eth0      set by software: lasts as long as whatever sets it"
has_text "$work/stacked" "addr_assign_type: 3 (set); permanent address: 02:A0:F0:0A:10:01;"
probe_after 'ip link set eth0 address 02:a0:f0:0a:10:01'
has_line "$work/stacked" "  eth0      set by software back to the device's permanent address; $emulated"

finish
