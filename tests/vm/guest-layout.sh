# The test VM's hardware as the guest sees it, and the identity record that
# it makes: sourced by the guest scripts of every kernel (tests/vm/guest.sh
# in bash, tests/vm/guest-busybox.sh in busybox sh), so POSIX sh only.
# tests/vm/run-vm.sh gives qemu the disks (of the sizes here) and the NICs
# that this file expects.
#
# hwid_vm_lay_out TUN_COMMAND...: writes the machine id, finds the disks,
# makes /dev/hwid-vm/<case> and the listed drive nodes, waits for the NICs,
# adds wlan0 and wlan1 (TUN_COMMAND NAME makes a tun interface), and sets
# HWID_VM_EXPECTED_RECORD and HWID_VM_EXPECTED_UNPRIVILEGED_RECORD.

# case:size in MiB, as run-vm.sh creates the disks; the guest tells them
# apart by size, since the kernel names them in probing order, which varies.
# The NVMe disk and the USB stick (removable) are there for the machine
# identity; the record reads neither.
hwid_vm_disks='full:1 short:2 leading:3 empty:4 long:5 comma:6 virtio:7 virtio-scsi:8 nvme:9 stick:10'
# The disks of the other machine that shares the machine id (stage clone).
hwid_vm_clone_disks='clone-sata:11 clone-nvme:12 clone-virtio:13'

# The machine identity's inputs that the test chooses: the machine id that
# every guest writes to /etc/machine-id (the host's would leak in through
# the shared root), the fixed application key of the checks (the build's
# HWID_APPLICATION_KEY plays no part), and the serials that run-vm.sh gives
# the disks that the record does not read.
hwid_vm_machine_id=5e0c1f2a3b4d4c6e8f9a0b1c2d3e4f50
hwid_vm_application_key=hwid-vm-tier-application-key
hwid_vm_nvme_serial=HWIDNVME0001
hwid_vm_stick_serial=HWIDSTICK01
hwid_vm_clone_sata_serial=CLONESATA0001
hwid_vm_clone_nvme_serial=CLONENVME0001
hwid_vm_clone_virtio_serial=CLONEVIRTIO01

# The NICs' addresses, as run-vm.sh gives them to qemu: e1000, virtio-net,
# a second virtio-net with qemu's own default address (which `hwid probe`'s
# checks expect there), and the USB NIC; then the clone's e1000 and
# virtio-net.
hwid_vm_nic_addresses='02:a0:f0:0a:10:01 02:b1:c2:d3:e4:f5 52:54:00:12:34:56 02:0c:dc:ee:00:01'
hwid_vm_clone_nic_addresses='02:c1:0e:00:00:01 02:c1:0e:00:00:02'

# The raw parts that the machine identity must hold, one word each, as
# tests/vm/expected_identity.cpp takes them: every NIC's permanent address;
# the serial of every fixed disk as its reader gives it (without the blanks
# that ATA pads it with, so "   LEAD" is LEAD; the ATA disk whose serial is
# empty gives none, the 26 letters were cut to 20 by qemu, and the USB stick
# is removable); and the machine id.
hwid_vm_identity_parts="$(for address in $hwid_vm_nic_addresses; do printf 'n:%s ' "$address"; done)\
d:HWID0123456789ABCDEF d:SN42 d:LEAD d:ABCDEFGHIJKLMNOPQRST d:A,B d:VIRTIOBLK d:VIRTIOSCSI \
d:$hwid_vm_nvme_serial m:$hwid_vm_machine_id"
hwid_vm_clone_identity_parts="$(for address in $hwid_vm_clone_nic_addresses; do printf 'n:%s ' "$address"; done)\
d:$hwid_vm_clone_sata_serial d:$hwid_vm_clone_nvme_serial d:$hwid_vm_clone_virtio_serial m:$hwid_vm_machine_id"

# hwid_vm_write_machine_id: this guest's /etc/machine-id, in the overlay.
hwid_vm_write_machine_id() {
    printf '%s\n' "$hwid_vm_machine_id" > /etc/machine-id
}

# hwid_vm_find_disks [DISKS]: /dev/hwid-vm/<case>, a node (root only, like
# the kernel's) for each disk of DISKS (case:size words, hwid_vm_disks by
# default).
hwid_vm_find_disks() {
    local tries=0 missing entry size block disks=${1:-$hwid_vm_disks}
    mkdir -p /dev/hwid-vm
    # libata, the SCSI layer, NVMe and USB probe asynchronously: wait for
    # every disk.
    while :; do
        missing=
        for entry in $disks; do
            [ -b "/dev/hwid-vm/${entry%%:*}" ] && continue
            size=${entry#*:}
            for block in /sys/block/*; do
                if [ $(( $(cat "$block/size") / 2048 )) -eq "$size" ]; then
                    mknod -m 600 "/dev/hwid-vm/${entry%%:*}" b $(tr ':' ' ' < "$block/dev")
                fi
            done
            [ -b "/dev/hwid-vm/${entry%%:*}" ] || missing="$missing ${entry%%:*}"
        done
        [ -z "$missing" ] && return 0
        tries=$((tries + 1))
        if [ $tries -ge 300 ]; then
            echo "guest: disks missing:$missing"
            ls -l /sys/block
            return 1
        fi
        sleep 0.1
    done
}

# hwid_vm_node PATH CASE: a node of that disk at PATH.
hwid_vm_node() {
    rm -f "$1"
    cp -a "/dev/hwid-vm/$2" "$1"
}

# hwid_vm_wait_for_nics [ADDRESSES]: waits until an interface has each of
# the addresses (hwid_vm_nic_addresses by default): the USB NIC comes up
# once the USB bus has been enumerated.
hwid_vm_wait_for_nics() {
    local tries=0 missing address addresses=${1:-$hwid_vm_nic_addresses}
    while :; do
        missing=
        for address in $addresses; do
            grep -qx "$address" /sys/class/net/*/address || missing="$missing $address"
        done
        [ -z "$missing" ] && return 0
        tries=$((tries + 1))
        if [ $tries -ge 300 ]; then
            echo "guest: no interface has the addresses$missing"
            ls -l /sys/class/net
            return 1
        fi
        sleep 0.1
    done
}

hwid_vm_lay_out() {
    hwid_vm_write_machine_id && hwid_vm_find_disks && hwid_vm_wait_for_nics || return 1
    # The listed drive nodes: /dev/hda reaches the same disk as /dev/sdb;
    # /dev/hdb and /dev/hdd are disks without ATA identify data.
    hwid_vm_node /dev/hda long &&
        hwid_vm_node /dev/hdb virtio &&
        hwid_vm_node /dev/hdc leading &&
        hwid_vm_node /dev/hdd virtio-scsi &&
        hwid_vm_node /dev/sda full &&
        hwid_vm_node /dev/sdb long || return 1

    # eth0 (e1000) and eth1 (virtio-net) come from the VM; wlan0 is a dummy
    # device with a chosen address, wlan1 a tun device, which has none.
    ip link add wlan0 address 02:00:00:00:0A:F0 type dummy && "$@" wlan1 || return 1

    local macs='MAC: 02A0F00A1001;02B1C2D3E4F5;020000000AF0;000000000000;'
    local drives='HDD: ABCDEFGHIJKLMNOPQRST;   LEAD             ;HWID0123456789ABCDEF;ABCDEFGHIJKLMNOPQRST;'
    export HWID_VM_EXPECTED_RECORD="$macs$drives"
    export HWID_VM_EXPECTED_UNPRIVILEGED_RECORD="${macs}HDD: "
}
