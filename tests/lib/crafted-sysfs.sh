#!/bin/bash
# Builds a small sysfs in the kernel's layout under DIR (mounted over /sys
# in a private mount namespace by the tests and the benchmark that run the
# programs themselves; C++ tests build theirs with kernel_tree.h): one
# machine with a part of each kind that the machine identity tells apart.
#
#   enp0s3    PCI NIC, addr_assign_type 0 (permanent)    52:54:00:12:34:56
#   enp0s4    PCI NIC, addr_assign_type 0, enp0s3's address (a repeat)
#   wlp2s0    PCI NIC, addr_assign_type 1 (random)       no permanent address
#   docker0   no device behind it                        virtual
#   nvme0n1   NVMe disk, serial S3Z9NB0K123456
#   vda       virtio disk, serial VIRTIO-0001
#   vdb       virtio disk without a serial
#   sda       SATA disk, unit serial number page WD-WCC4N1234567
#   sdb       USB stick, removable
#   loop0     loop device                                not a fixed disk
#
# The interfaces exist in sysfs only: in a private network namespace the
# kernel keeps no permanent address for them.
#
# Usage: crafted-sysfs.sh DIR
set -euo pipefail
sys=$1

# interface NAME DEVICE ADDRESS ASSIGN_TYPE: DEVICE is the PCI device's
# directory under devices/, "" for a virtual interface.
interface() {
    local name=$1 device=$2 address=$3 assign=$4 dir
    if [ -n "$device" ]; then
        dir=devices/$device/net/$name
        mkdir -p "$sys/$dir"
        ln -s "../../../${device##*/}" "$sys/$dir/device"
    else
        dir=devices/virtual/net/$name
        mkdir -p "$sys/$dir"
    fi
    printf '%s\n' "$address" >"$sys/$dir/address"
    printf '%s\n' "$assign" >"$sys/$dir/addr_assign_type"
    mkdir -p "$sys/class/net"
    ln -s "../../$dir" "$sys/class/net/$name"
}

# disk NAME DIR REMOVABLE: the disk's directory DIR under devices/, linked
# from block/.
disk() {
    local name=$1 dir=$2 removable=$3
    mkdir -p "$sys/$dir"
    printf '%s\n' "$removable" >"$sys/$dir/removable"
    mkdir -p "$sys/block"
    ln -s "../$dir" "$sys/block/$name"
}

interface enp0s3 pci0000:00/0000:00:03.0 52:54:00:12:34:56 0
interface enp0s4 pci0000:00/0000:00:04.0 52:54:00:12:34:56 0
interface wlp2s0 pci0000:00/0000:00:1c.0/0000:02:00.0 a6:1f:0e:33:9c:21 1
interface docker0 "" 02:42:ac:11:00:01 3

nvme=devices/pci0000:00/0000:00:05.0/nvme/nvme0
disk nvme0n1 "$nvme/nvme0n1" 0
ln -s ../../nvme0 "$sys/$nvme/nvme0n1/device"
printf 'S3Z9NB0K123456      \n' >"$sys/$nvme/serial"

# virtio NAME PCI_SLOT INDEX: a virtio disk.
virtio() {
    local dir=devices/pci0000:00/0000:00:$2.0/virtio$3
    disk "$1" "$dir/block/$1" 0
    ln -s ../../../virtio$3 "$sys/$dir/block/$1/device"
    : >"$sys/$dir/block/$1/serial"
}
virtio vda 06 2
printf 'VIRTIO-0001\n' >"$sys/devices/pci0000:00/0000:00:06.0/virtio2/block/vda/serial"
virtio vdb 07 3

# sd NAME HOST REMOVABLE SERIAL: a SCSI disk whose unit serial number page
# (VPD 0x80) holds SERIAL.
sd() {
    local name=$1 host=$2 removable=$3 serial=$4 unit
    unit=devices/pci0000:00/0000:00:1f.2/ata$((host + 1))/host$host/target$host:0:0/$host:0:0:0
    disk "$name" "$unit/block/$name" "$removable"
    ln -s ../../../$host:0:0:0 "$sys/$unit/block/$name/device"
    printf "\\000\\200\\000\\$(printf '%03o' ${#serial})%s" "$serial" >"$sys/$unit/vpd_pg80"
}
sd sda 0 0 WD-WCC4N1234567
sd sdb 1 1 4C530001230923105412

disk loop0 devices/virtual/block/loop0 0
