#!/bin/bash
# Runs inside the test VM (started by tests/vm/run-vm.sh), in the host's
# root tree with a writable overlay, as root.
#
#   guest.sh STAGE X86_64_BUILD_DIR I686_BUILD_DIR
#
# Finds the disks by their sizes, lays out the listed drive nodes and the
# interfaces wlan0/wlan1, then runs STAGE for both architectures:
#   probes  the drive test (root, then unprivileged), the probes' own tests and
#           `hwid probe` on the emulated hardware
#   jvm     getCryptedHid from the 32- and 64-bit JVMs (root, then unprivileged)
# Setting up stops at the first failure; run() records a failing test and
# goes on with the next.
set -euo pipefail
stage=$1
declare -A builds=([x86_64]=$2 [i686]=$3)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# Disk sizes in MiB, as run-vm.sh creates them.
declare -A disk_size=([full]=1 [short]=2 [leading]=3 [empty]=4 [long]=5 [comma]=6
                      [virtio]=7 [virtio-scsi]=8)

declare -A disk_name=()
find_disks() {
    local tries=0 name size_mib case_name
    # libata and the SCSI layer probe asynchronously: wait for every disk.
    while [ ${#disk_name[@]} -lt ${#disk_size[@]} ] && [ $tries -lt 300 ]; do
        for block in /sys/block/*; do
            name=${block##*/}
            size_mib=$(( $(cat "$block/size") / 2048 ))
            for case_name in "${!disk_size[@]}"; do
                if [ "${disk_size[$case_name]}" -eq "$size_mib" ]; then
                    disk_name[$case_name]=$name
                fi
            done
        done
        if [ ${#disk_name[@]} -lt ${#disk_size[@]} ]; then
            sleep 0.1
            tries=$((tries + 1))
        fi
    done
    if [ ${#disk_name[@]} -lt ${#disk_size[@]} ]; then
        echo "guest: disks missing; found: $(for c in "${!disk_name[@]}"; do printf '%s=%s ' "$c" "${disk_name[$c]}"; done)"
        ls -l /sys/block
        exit 1
    fi
}

# node PATH CASE: a block node (root only, like the kernel's) for that disk.
node() {
    rm -f "$1"
    mknod -m 600 "$1" b $(tr ':' ' ' < "/sys/block/${disk_name[$2]}/dev")
}

find_disks
mkdir -p /dev/hwid-vm
for case_name in "${!disk_name[@]}"; do
    node "/dev/hwid-vm/$case_name" "$case_name"
done

# The listed drive nodes: /dev/hda reaches the same disk as /dev/sdb;
# /dev/hdb and /dev/hdd are disks without ATA identify data.
node /dev/hda long
node /dev/hdb virtio
node /dev/hdc leading
node /dev/hdd virtio-scsi
node /dev/sda full
node /dev/sdb long
drives='HDD: ABCDEFGHIJKLMNOPQRST;   LEAD             ;HWID0123456789ABCDEF;ABCDEFGHIJKLMNOPQRST;'

# eth0 (e1000) and eth1 (virtio-net) come from the VM; wlan0 is a dummy
# device with a chosen address, wlan1 a tun device, which has none.
ip link add wlan0 address 02:00:00:00:0A:F0 type dummy
ip tuntap add dev wlan1 mode tun
macs='MAC: 02A0F00A1001;02B1C2D3E4F5;020000000AF0;000000000000;'

export GTEST_COLOR=no
export HWID_VM_EXPECTED_RECORD="$macs$drives"
export HWID_VM_EXPECTED_UNPRIVILEGED_RECORD="${macs}HDD: "

hex() {
    printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F
}

unprivileged() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
}

# nobody runs copies in the guest's own /tmp: the checkout and its build
# trees may lie where nobody cannot enter (a root user's home).
. "$source_dir/tests/lib/copy-for-others.sh"
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$source_dir/tests/jvm" "$source_dir/tests/lib"

status=0
run() {
    local started=$SECONDS
    echo "== $*"
    "$@" || { echo "FAILED ($?): $*"; status=1; }
    echo "-- $((SECONDS - started)) s"
}

# Each build describes what the guest runs of it in guest-build.env
# (java_home, scramble_key, library_dir, classpath, drive_test, unit_tests).
for arch in x86_64 i686; do
    echo "==== $arch"
    . "${builds[$arch]}/tests/vm/guest-build.env"
    case "$stage" in
        probes)
            run "$drive_test" --gtest_filter='Root*'
            hwid_copy_for_others "$for_others" "$drive_test" "$library_dir"
            run unprivileged env LD_LIBRARY_PATH="$for_others$library_dir" \
                "$for_others$drive_test" --gtest_filter='Unprivileged*'
            run "$unit_tests"
            run "$source_dir/tests/tool/probe-vm.sh" "${builds[$arch]}/tools/hwid" "$library_dir"
            ;;
        jvm)
            for mode in identity threads; do
                run env HWID_EXPECTED_RECORD_HEX="$(hex "$HWID_VM_EXPECTED_RECORD")" \
                    "$source_dir/tests/jvm/run-check.sh" "$java_home" "$library_dir" "$classpath" \
                    "$scramble_key" "$mode"
            done
            IFS=: read -ra jars <<<"$classpath"
            hwid_copy_for_others "$for_others" "$library_dir" "${jars[@]}"
            copied_classpath=$(printf "$for_others%s:" "${jars[@]}")
            run unprivileged env HWID_EXPECTED_RECORD_HEX="$(hex "$HWID_VM_EXPECTED_UNPRIVILEGED_RECORD")" \
                "$for_others$source_dir/tests/jvm/run-check.sh" "$java_home" "$for_others$library_dir" \
                "${copied_classpath%:}" "$scramble_key" identity
            ;;
        *)
            echo "guest: unknown stage $stage"
            exit 2
            ;;
    esac
done
exit $status
