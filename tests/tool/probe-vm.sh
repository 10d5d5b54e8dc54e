#!/bin/bash
# `hwid probe` on the test VM's emulated hardware (run by tests/vm/guest.sh,
# as root, after it laid out the nodes and interfaces): eth0 (e1000) and
# eth1 (virtio-net) are physical devices with permanent addresses, wlan0 a
# dummy whose address was given, wlan1 a tun device; the four ATA disks
# behind the listed nodes say by their model that QEMU made them, and the
# firmware names QEMU. Then as nobody, who may read no drive node.
#
# Usage: probe-vm.sh PATH-TO-hwid LIBRARY_DIR
set -uo pipefail
hwid=$1 library_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has_line() { grep -qxF -- "$2" "$1" || fail "no line '$2' in: $(cat "$1")"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$hwid" probe >"$work/probe" 2>&1 || fail "probe exited $?: $(cat "$work/probe")"
permanent="permanent address of a physical device"
has_line "$work/probe" "  eth0      $permanent"
has_line "$work/probe" "            addr_assign_type: 0 (permanent); device: physical, driver e1000; type: 1 (Ethernet)"
has_line "$work/probe" "  eth1      $permanent"
has_line "$work/probe" "            addr_assign_type: 0 (permanent); device: physical, driver virtio_net; type: 1 (Ethernet)"
has_line "$work/probe" "  wlan0     set by software: lasts as long as whatever sets it"
has_line "$work/probe" "            addr_assign_type: 3 (set); device: virtual, no device behind it (dummy or the like); type: 1 (Ethernet)"
has_line "$work/probe" "  wlan1     no address of its own: the same zeros on every machine"
for node in /dev/hda /dev/hdc /dev/sda /dev/sdb; do
    has_line "$work/probe" "  $node  serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it"
done
ata_disks=$(grep -cE '^            sysfs: /sys/devices/pci[^;]*/ata[0-9]+/[^;]*/block/[a-z]+; transport: ATA; vendor: ATA; model: QEMU HARDDISK$' "$work/probe")
[ "$ata_disks" -eq 4 ] || fail "$ata_disks QEMU ATA disks described, not 4: $(cat "$work/probe")"
has_line "$work/probe" "  virtual machine  QEMU"
grep -qE '^                   /sys/class/dmi/id/sys_vendor: QEMU(;|$)' "$work/probe" \
    || fail "the firmware's vendor is not shown: $(cat "$work/probe")"
grep -qE '^Likely to last: 2 of 8 answering parts \(.*on a virtual machine: QEMU, ' "$work/probe" \
    || fail "no summary of 2 lasting parts in 8 on QEMU: $(cat "$work/probe")"

# nobody reads no drive node, but what it can read is still told.
. "$here/../lib/copy-for-others.sh"
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$hwid" "$library_dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env LD_LIBRARY_PATH="$for_others$library_dir" "$for_others$hwid" probe >"$work/nobody" 2>&1 \
    || fail "probe as nobody exited $?: $(cat "$work/nobody")"
rm -rf "$for_others"
has_line "$work/nobody" "  eth0      $permanent"
has_line "$work/nobody" "  virtual machine  QEMU"
grep -qE '^Likely to last: 2 of 4 answering parts' "$work/nobody" \
    || fail "no summary of 2 lasting parts in 4 as nobody: $(cat "$work/nobody")"

[ "$failures" -eq 0 ]
