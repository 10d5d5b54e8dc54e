#!/bin/bash
# `hwid probe` on a QEMU guest that hides the names a hypervisor usually
# shows (run by tests/vm/guest.sh, stage disguised, as root): q35, a
# processor without the hypervisor bit (-cpu max,-hypervisor) and SMBIOS
# tables that name another maker. The machine is still told to be QEMU's, by
# its firmware configuration device and the PCI subsystem vendor of its
# devices, and no part of it is called physical.
#
# Usage: probe-disguised-vm.sh PATH-TO-hwid
set -uo pipefail
hwid=$1
. "$(dirname "$0")/../lib/assert.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$hwid" probe >"$work/probe" 2>&1 || fail "probe exited $?: $(cat "$work/probe")"
has_line "$work/probe" "  virtual machine  QEMU"
has_text "$work/probe" "/sys/class/dmi/id/sys_vendor: Dell Inc.; /sys/class/dmi/id/product_name: OptiPlex 7090;"
has_text "$work/probe" "; CPUID: no hypervisor bit;"
has_text "$work/probe" "; /sys/firmware/qemu_fw_cfg: present;"
grep -qE '; PCI devices: [0-9]+ of [0-9]+ made by a hypervisor: ' "$work/probe" \
    || fail "the PCI devices are not named as a hypervisor's: $(cat "$work/probe")"
has_line "$work/probe" "  eth0      an emulated NIC (QEMU): its address lasts as long as the virtual machine's configuration keeps it"
grep -qE '^  /dev/sda  serial chosen by the hypervisor \(QEMU\)' "$work/probe" \
    || fail "/dev/sda is not told to be QEMU's: $(cat "$work/probe")"
grep -q 'physical' "$work/probe" && fail "a part is called physical: $(cat "$work/probe")"
grep -qE '^Likely to last: 0 of [0-9]+ answering parts \(on a virtual machine: QEMU' "$work/probe" \
    || fail "the summary does not name QEMU: $(cat "$work/probe")"

finish
