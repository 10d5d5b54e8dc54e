#!/bin/bash
# Boots the test VM and runs one build's checks in it: one stage of
# tests/vm/guest.sh in the amd64 guest, or the guest of a foreign kernel:
#   i386   tests/vm/guest-i386.sh: Debian's 686 kernel under qemu-system-i386
#          on a Pentium II (i686 with cmov, no SSE at all)
#   arm64  tests/vm/guest-arm64.sh: Debian's arm64 kernel under
#          qemu-system-aarch64 on its virt machine
# or a light boot of one of these guests, GUEST being amd64, i386 or arm64
# (tests/vm/guest-light.sh: the machine identity alone, no JVM):
#   reboot-GUEST   the same hardware again
#   reorder-GUEST  the same disks and NICs, each disk on another controller
#                  or port and the devices in the opposite order
#   clone-GUEST    the same machine id, other NICs and disks
# or, by hand only, the arm64 guest with SVE or without it repeating one
# check (tests/vm/guest-sve.sh), to tell a fault of the emulated
# processor's SVE state from one of the JVM's use of it:
#   sve            qemu's max processor with SVE, which stage arm64 turns off
#   sve-off        the processor of stage arm64
# The check and its arguments are HWID_VM_SVE_CHECK's words (default
# "state 10": ten runs of tests/vm/sve_state_check.c; "jvm 20 -XX:UseSVE=0":
# twenty 16-thread JVM checks with that option).
#
#   tests/vm/run-vm.sh STAGE BUILD_DIR WORK_DIR [REFERENCE_DIR]
#
# BUILD_DIR is a build with the test suite: an x86_64 or i686 build for the
# stages probes, jvm and disguised, an i686 build for i386, an aarch64 build
# for arm64. Stage disguised boots a QEMU guest that hides its usual names
# (q35, a processor without the hypervisor bit, SMBIOS tables naming another
# maker) for `hwid probe`'s virtual machine verdict.
#
# The VM (qemu, TCG) has chosen hardware: six ATA disks with chosen serial
# numbers (on the PIIX IDE controller and an AHCI controller of the pc
# machine; on virt, which has no PIIX, all on the AHCI controller), two of
# them named as real drives, a virtio-blk, a virtio-scsi and an NVMe disk, a
# USB stick, two NICs with chosen MACs that the kernel names eth0 and eth1,
# a third, eth2, with qemu's default MAC, and a USB NIC. Each disk has a
# size of its own, by which the guest finds it. The host's root is shared
# read-only, so the guest runs the build trees and JVMs of the host in
# place.
#
# WORK_DIR receives the disk images, console.log (the kernel's console),
# results.log (what the stage printed, then "hwid-vm-status: N") and, where
# the guest printed one, identity: the machine identity it gave under the
# tests' key. A light boot takes REFERENCE_DIR, the WORK_DIR of a full boot
# of its guest, and compares its identity with that one: equal after reboot
# and reorder, different for clone (whose guest matches the two with
# `hwid match`).
# Environment: HWID_VM_CACHE (kernel cache, see tests/vm/vm-image.sh),
# HWID_VM_TIMEOUT (seconds for the whole boot, default 600),
# HWID_VM_SVE_CHECK (stages sve and sve-off, above),
# HWID_VM_ARM64_SVE (by hand only: when set, stage arm64 and its light boots
# run on stage sve's processor, with SVE, as the arm64 guest did before),
# HWID_VM_ACCEL (single-threaded tcg by default; kvm where /dev/kvm really
# works, for the x86 guests: the arm64 guest is always emulated).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/lib/require.sh"

[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 STAGE BUILD_DIR WORK_DIR [REFERENCE_DIR]" >&2; exit 2; }
stage=$1
build=$2
work=$3
reference=${4:-}

# A light boot is one of the full guests' machines with the hardware that
# its kind asks for.
light= guest=$stage
case "$stage" in
    reboot-* | reorder-* | clone-*)
        light=${stage%%-*} guest=${stage#*-}
        [ -n "$reference" ] || { echo "run-vm: stage $stage needs the REFERENCE_DIR of a full boot" >&2; exit 2; }
        [ -s "$reference/identity" ] ||
            { echo "FAIL: the full boot in $reference left no machine identity to compare with" >&2; exit 1; }
        ;;
esac

# The machine of each stage: the ATA buses of the six ATA disks in the
# order of the disk() lines below, the console, and the port that carries
# the results (virt has a single serial port, so there a virtio console).
# The i386 guest has one processor: with two, the i386 JVM under TCG now
# and then dies in its own compiled code or hangs, with or without the
# library and on any processor model; on one it does not (docs/testing.md,
# "The VM tier"). The arm64 guest has one too: under single-threaded TCG a
# second one only shares the same host thread. Its processor signs pointers
# with qemu's own algorithm (pauth-impdef) instead of the architecture's
# QARMA, which costs far more to emulate (the JVM's 16-thread check ran
# four times as fast; docs/testing.md), and has no SVE: with SVE, which the
# JVM then uses, the arm64 JVM under this TCG now and then died in its own
# code (SIGSEGV in libjvm) or hung; without, it has not (docs/testing.md).
machine_args=()
# An x86 kernel checks at boot that the IO-APIC timer ticks within a few
# milliseconds; a guest under TCG on a busy host can miss that window and
# panic ("IO-APIC + timer doesn't work!"), so its guests skip the check,
# as the kernel offers for virtual machines.
kernel_args=no_timer_check
pc_ata_buses='bus=ide.0,unit=0 bus=ide.0,unit=1 bus=ide.1,unit=0 bus=ide.1,unit=1 bus=ahci.0 bus=ahci.1'
case "$guest" in
    probes | jvm | amd64)
        qemu=qemu-system-x86_64 machine=pc cpu=max smp=2 flavour=amd64
        ata_buses=$pc_ata_buses console=ttyS0 results=ttyS1 package=qemu-system-x86 ;;
    disguised)
        qemu=qemu-system-x86_64 machine=q35 cpu=max,-hypervisor smp=1 flavour=amd64
        ata_buses='bus=ahci.0 bus=ahci.1 bus=ahci.2 bus=ahci.3 bus=ahci.4 bus=ahci.5'
        console=ttyS0 results=ttyS1 package=qemu-system-x86
        machine_args=(-smbios 'type=0,vendor=Dell Inc.' -smbios 'type=1,manufacturer=Dell Inc.,product=OptiPlex 7090'
                      -smbios 'type=3,manufacturer=Dell Inc.') ;;
    i386)
        qemu=qemu-system-i386 machine=pc cpu=pentium2 smp=1 flavour=686
        ata_buses=$pc_ata_buses console=ttyS0 results=ttyS1 package=qemu-system-x86 ;;
    arm64 | sve | sve-off)
        qemu=qemu-system-aarch64 machine=virt cpu=max,pauth-impdef=on,sve=off smp=1 flavour=arm64
        { [ "$guest" = sve ] || [ -n "${HWID_VM_ARM64_SVE:-}" ]; } && cpu=max,pauth-impdef=on
        ata_buses='bus=ahci.0 bus=ahci.1 bus=ahci.2 bus=ahci.3 bus=ahci.4 bus=ahci.5'
        console=ttyAMA0 results=hvc0 package=qemu-system-arm kernel_args= ;;
    *) echo "run-vm: unknown stage $stage (probes, jvm, disguised, i386, arm64, sve, sve-off, or reboot, reorder or clone of amd64, i386 or arm64)" >&2; exit 2 ;;
esac
hwid_require_command "$qemu" "package $package"
hwid_require_file /bin/busybox "package busybox-static"
[ -f "$build/tests/vm/guest-build.env" ] ||
    { echo "run-vm: $build is not a build with the test suite (no tests/vm/guest-build.env)" >&2; exit 2; }
build=$(cd "$build" && pwd)
# The guest gets its command through the kernel command line, which splits
# at blanks.
case "$root$build$work" in
    *[[:space:]\"\']*) hwid_unmet "the source and build paths must not contain blanks or quotes" ;;
esac

mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -f "$work"/*.img "$work/console.log" "$work/results.log" "$work/identity" "$work/reference-identity"

image=$("$here/vm-image.sh" "$flavour") || hwid_unmet "cannot fetch the kernel or build the initramfs (tests/vm/vm-image.sh)"
kernel=$(sed -n 1p <<<"$image")
initramfs=$(sed -n 2p <<<"$image")

# Read by the guest's busybox sh (tests/vm/guest-init.sh). The guests of a
# foreign kernel have busybox's applets only, besides the build's programs.
if [ "$guest" = i386 ] && [ -z "$light" ]; then
    # The guest's proof that its processor lacks SSE2 is this program's
    # death; here, where SSE2 exists, it must run to its end.
    sse2_trap=$(sed -n 's/^sse2_trap=//p' "$build/tests/vm/guest-build.env")
    "$sse2_trap" || { echo "FAIL: $sse2_trap ended with status $? on the host, which has SSE2" >&2; exit 1; }
fi
if [ -n "$light" ]; then
    # The clone's guest matches its identity with the full boot's.
    cp "$reference/identity" "$work/reference-identity"
    cat > "$work/command" <<EOF
PATH=/hwid-vm/bin
export PATH
exec sh $here/guest-light.sh $light $build $work/reference-identity
EOF
elif [ "$guest" = sve ] || [ "$guest" = sve-off ]; then
    sve_check=${HWID_VM_SVE_CHECK:-state 10}
    # Its words go into the command file as they are.
    case "$sve_check" in
        *[!A-Za-z0-9\ =:+_.-]*) echo "run-vm: HWID_VM_SVE_CHECK holds more than words of letters, digits and =:+_.-" >&2; exit 2 ;;
    esac
    cat > "$work/command" <<EOF
PATH=/hwid-vm/bin
export PATH
exec sh $here/guest-sve.sh $build $sve_check
EOF
elif [ "$flavour" = amd64 ]; then
    cat > "$work/command" <<EOF
exec /bin/bash $here/guest.sh $stage $build
EOF
else
    cat > "$work/command" <<EOF
PATH=/hwid-vm/bin
export PATH
exec sh $here/guest-$stage.sh $build
EOF
fi

# The devices, in groups of qemu arguments kept whole, so that a reordered
# boot can reverse them: the controllers first, since the disks name their
# buses, then the disks, then the NICs.
. "$here/guest-layout.sh"
controllers=() disks=() nics=()
# add ARRAY ARGUMENT...: one group of arguments, joined by a unit separator.
add() {
    local -n groups=$1
    shift
    groups+=("$(IFS=$'\x1f'; echo "$*")")
}
# disk CASE DEVICE OPTIONS: a raw image on a qemu device, of the size by
# which the guest tells that disk apart (tests/vm/guest-layout.sh). A
# fourth argument is a device that carries the disk's bus, kept in the
# disk's group so that it comes first in any order.
disk() {
    local id=$1 entry size=
    shift
    for entry in $hwid_vm_disks $hwid_vm_clone_disks; do
        [ "${entry%%:*}" = "$id" ] && size=${entry#*:}
    done
    [ -n "$size" ] || { echo "run-vm: no disk $id in tests/vm/guest-layout.sh" >&2; exit 2; }
    truncate -s "${size}M" "$work/$id.img"
    add disks ${3:+-device "$3"} -drive "if=none,id=$id,file=$work/$id.img,format=raw,cache=unsafe" \
        -device "$1,drive=$id${2:+,$2}"
}
# nic ID DEVICE ADDRESS [OPTIONS]: a NIC on the hub that no network leaves.
nic() {
    add nics -netdev "hubport,id=$1,hubid=0" -device "$2,netdev=$1,mac=$3${4:+,$4}"
}
if [ "$light" = clone ]; then
    add controllers -device ich9-ahci,id=ahci
    disk clone-sata   ide-hd "bus=ahci.0,serial=$hwid_vm_clone_sata_serial"
    disk clone-nvme   nvme "serial=$hwid_vm_clone_nvme_serial"
    disk clone-virtio virtio-blk-pci "serial=$hwid_vm_clone_virtio_serial"
    set -- $hwid_vm_clone_nic_addresses
    nic net0 e1000 "$1"
    nic net1 virtio-net-pci "$2"
else
    add controllers -device ich9-ahci,id=ahci
    add controllers -device virtio-scsi-pci,id=scsi
    add controllers -device qemu-xhci,id=xhci
    # Reordered, each ATA disk takes the bus of its mirror image in the list:
    # the first disk the last port of the AHCI controller, and so on.
    read -r -a buses <<<"$ata_buses"
    if [ "$light" = reorder ]; then
        read -r -a buses <<<"$(printf '%s\n' "${buses[@]}" | tac | tr '\n' ' ')"
    fi
    # qemu writes a "," in an option value as ",,".
    disk full        ide-hd "${buses[0]},serial=HWID0123456789ABCDEF"
    disk short       ide-hd "${buses[1]},serial=SN42"
    disk leading     ide-hd "${buses[2]},serial=   LEAD,model=WDC WD10EZEX-08WN4A0"
    disk empty       ide-hd "${buses[3]},serial="
    disk long        ide-hd "${buses[4]},serial=ABCDEFGHIJKLMNOPQRSTUVWXYZ,model=Samsung SSD 860 EVO 500GB"
    disk comma       ide-hd "${buses[5]},serial=A,,B"
    disk virtio      virtio-blk-pci "serial=VIRTIOBLK"
    disk virtio-scsi scsi-hd "bus=scsi.0,serial=VIRTIOSCSI"
    disk nvme        nvme "serial=$hwid_vm_nvme_serial"
    # The stick is a removable SCSI disk behind a USB Attached SCSI device
    # of its own: the kernel reads its unit serial number page, as it does
    # a fixed disk's (for a stick of the older bulk-only transport,
    # usb-storage, it reads no VPD page at all), so that only its removable
    # flag and its USB bus keep it out of the identity.
    disk stick       scsi-hd "bus=stick-usb.0,removable=on,serial=$hwid_vm_stick_serial" \
        usb-uas,bus=xhci.0,id=stick-usb
    set -- $hwid_vm_nic_addresses
    nic net0 e1000 "$1"
    nic net1 virtio-net-pci "$2"
    # qemu's default address, given here so that it stays this NIC's in a
    # reordered boot.
    nic net2 virtio-net-pci "$3"
    nic net3 usb-net "$4" bus=xhci.0
fi
# emit ARRAY: the groups' arguments onto device_args, in the opposite order
# for a reordered boot.
device_args=()
emit() {
    local -n groups=$1
    local index count=${#groups[@]} arguments
    for ((index = 0; index < count; index++)); do
        if [ "$light" = reorder ]; then
            IFS=$'\x1f' read -r -a arguments <<<"${groups[count - 1 - index]}"
        else
            IFS=$'\x1f' read -r -a arguments <<<"${groups[index]}"
        fi
        device_args+=("${arguments[@]}")
    done
}
emit controllers
emit disks
emit nics

# One host thread for both virtual processors: with multi-threaded TCG the
# 32-bit JVM's threads check hung now and then in the guest on a busy host
# (1 boot of 6 run side by side; single-threaded, 8 of 8 passed, about a
# third slower).
accel=${HWID_VM_ACCEL:-tcg,thread=single}
[ "$flavour" = arm64 ] && accel=tcg,thread=single
status=0
if [ "$results" = hvc0 ]; then
    results_port=(-device virtio-serial-pci -chardev "file,id=results,path=$work/results.log"
                  -device virtconsole,chardev=results)
else
    results_port=(-serial "file:$work/results.log")
fi
timeout "${HWID_VM_TIMEOUT:-600}" "$qemu" \
    -nodefaults -no-user-config -machine "$machine" "${machine_args[@]}" -accel "$accel" -cpu "$cpu" -smp "$smp" -m 1536 \
    -display none -no-reboot \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=$console $kernel_args net.ifnames=0 panic=-1 hwid_command=$work/command hwid_results=/dev/$results" \
    -serial "file:$work/console.log" "${results_port[@]}" \
    -fsdev local,id=hostroot,path=/,readonly=on,security_model=none,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    "${device_args[@]}" &
qemu_pid=$!

# The verdict is the results' last line. A guest that has written it but
# then hangs on its way to power off (the arm64 guest did once in about ten
# boots) is ended here, 30 s later, and its verdict stands.
ended_after_result=
while kill -0 "$qemu_pid" 2>/dev/null; do
    if grep -q '^hwid-vm-status: ' "$work/results.log" 2>/dev/null; then
        for _ in $(seq 30); do
            kill -0 "$qemu_pid" 2>/dev/null || break
            sleep 1
        done
        if kill -0 "$qemu_pid" 2>/dev/null; then
            echo "run-vm: the guest did not power off within 30 s of its result; ending qemu" >&2
            kill "$qemu_pid"
            ended_after_result=yes
        fi
        break
    fi
    sleep 1
done
wait "$qemu_pid" || status=$?
[ -n "$ended_after_result" ] && status=0

touch "$work/results.log"
cat "$work/results.log"
last=$(tail -n 1 "$work/results.log")
if [ "$status" -ne 0 ] || [[ "$last" != hwid-vm-status:* ]]; then
    [ "$status" -eq 124 ] && echo "FAIL: the VM did not finish within ${HWID_VM_TIMEOUT:-600} s" >&2
    echo "FAIL: the VM ended without a result (qemu status $status); its console, $work/console.log, ends:" >&2
    tail -n 40 "$work/console.log" >&2 || true
    exit 1
fi
guest_status=${last#hwid-vm-status: }
if [ "$guest_status" -ne 0 ]; then
    echo "FAIL: stage $stage ended with status $guest_status in the VM (console: $work/console.log)" >&2
    exit 1
fi

# The identity the guest gave, and how it compares with the full boot's.
sed -n 's/^hwid-vm-identity: //p' "$work/results.log" | tail -n 1 > "$work/identity"
[ -s "$work/identity" ] || rm -f "$work/identity"
if [ -n "$light" ]; then
    [ -s "$work/identity" ] || { echo "FAIL: the $stage guest printed no machine identity" >&2; exit 1; }
    identity=$(cat "$work/identity") expected=$(cat "$reference/identity")
    if [ "$light" = clone ]; then
        [ "$identity" != "$expected" ] ||
            { echo "FAIL: the clone with other NICs and disks gave the full boot's identity $identity" >&2; exit 1; }
        echo "host: the clone's identity differs from the full boot's"
    else
        [ "$identity" = "$expected" ] ||
            { echo "FAIL: the $stage boot gave $identity, the full boot $expected" >&2; exit 1; }
        echo "host: the $stage boot gave the full boot's identity"
    fi
fi
