# The machine identity's checks in a full VM guest, run after the record's
# own checks, since they rename the interfaces that the record reads by
# name. Sourced by tests/vm/guest.sh (bash) and tests/vm/guest-busybox.sh
# (busybox sh) after tests/vm/guest-layout.sh, the build's guest-build.env
# and tests/lib/copy-for-others.sh, so POSIX sh only; the caller defines
# hwid_vm_unprivileged COMMAND..., which runs a command as nobody.
#
# hwid_vm_check_machine_identity SOURCE_DIR TUN_COMMAND...: gives the NICs
# predictable names (enp0s3 and the like), adds a bridge, a veth pair, a
# dummy and a tun device (TUN_COMMAND NAME), and then requires the identity
# that the raw parts of tests/vm/guest-layout.sh compose to, from
# `hwid show --machine-identity` as root and as nobody and from
# HidUtil.getMachineIdentity in the JVM as both, and `hwid probe` to list
# exactly those parts as taken; and from the tool again
# after every interface is renamed, after each one's address is set, with
# the virtual interfaces gone, loop devices set up and taken down, and the
# USB stick deleted and found again. Prints "hwid-vm-identity: " and the
# identity for run-vm.sh. Returns 0 when every check held.

# hwid_vm_identity_of WHO: the identity that `hwid show` gives WHO (root or
# nobody) under the tests' key.
hwid_vm_identity_of() {
    if [ "$1" = root ]; then
        HWID_APPLICATION_KEY=$hwid_vm_application_key "$hwid_tool" show --machine-identity
    else
        hwid_vm_unprivileged env HWID_APPLICATION_KEY="$hwid_vm_application_key" \
            LD_LIBRARY_PATH="$hwid_vm_others$library_dir" "$hwid_vm_others$hwid_tool" show --machine-identity
    fi
}

# hwid_vm_expect_identity EXPECTED WHO STATE: the tool's identity for WHO
# must be EXPECTED; on a difference, `hwid match` tells which kinds differ.
hwid_vm_expect_identity() {
    local expected=$1 who=$2 state=$3 identity
    identity=$(hwid_vm_identity_of "$who") || {
        echo "FAILED: hwid show --machine-identity as $who, $state, exited $?"
        return 1
    }
    if [ "$identity" != "$expected" ]; then
        echo "FAILED: the machine identity as $who, $state, is $identity, not $expected"
        "$hwid_tool" match --require all "$expected" "$identity"
        ls /sys/class/net /sys/block
        return 1
    fi
    echo "guest: the machine identity as $who, $state, holds exactly the expected parts"
}

# hwid_vm_expect_probe_parts PARTS: the parts that `hwid probe` says the
# identity takes must be PARTS (as expected_identity.cpp takes them; the
# probe never shows the machine id's value, so that one counts as "m:"), and
# the interfaces and disks named after it (NAME:CHOICE words, "_" for a
# blank in CHOICE) must be left out for that reason.
hwid_vm_expect_probe_parts() {
    local parts=$1 probe taken expected left_out name choice failed=0
    shift
    probe=$("$hwid_tool" probe) || { echo "FAILED: hwid probe exited $?"; return 1; }
    # "  taken  network address  enp0s3 02:A0:F0:0A:10:01" and the like.
    taken=$(printf '%s\n' "$probe" | sed -n 's/^  taken  *//p')
    taken=$({ printf '%s\n' "$taken" | sed -n 's/^network address  *[^ ]* \([0-9A-Fa-f:]*\)$/n:\1/p' | tr 'A-F' 'a-f'
              printf '%s\n' "$taken" | sed -n 's/^disk serial  *[^ ]* "\(.*\)"$/d:\1/p; s/^machine id .*/m:/p'; } | sort)
    expected=$(printf '%s\n' $parts | sed 's/^m:.*/m:/' | sort)
    if [ "$taken" != "$expected" ]; then
        echo "FAILED: hwid probe says the identity takes"
        printf '%s\n' "$taken"
        echo "instead of"
        printf '%s\n' "$expected"
        printf '%s\n' "$probe" | sed -n "/^The machine identity's parts:/,\$p"
        return 1
    fi
    for left_out; do
        name=${left_out%%:*} choice=$(printf '%s' "${left_out#*:}" | tr _ ' ')
        printf '%s\n' "$probe" | grep -qE "^  $choice +(network address|disk serial) +$name( |\$)" || {
            echo "FAILED: hwid probe does not leave out $name as $choice"
            failed=1
        }
    done
    [ $failed = 0 ] && echo "guest: hwid probe lists exactly the expected parts as taken"
    return $failed
}

# hwid_vm_block_of_size SIZE: the sysfs directory of the disk of SIZE MiB.
hwid_vm_block_of_size() {
    local block
    for block in /sys/block/*; do
        [ $(( $(cat "$block/size") / 2048 )) -eq "$1" ] && { echo "$block"; return 0; }
    done
    return 1
}

# hwid_vm_wait_for_block SIZE PRESENT: waits up to 10 s until a disk of SIZE
# MiB is there (PRESENT yes) or gone (no); prints its sysfs directory.
hwid_vm_wait_for_block() {
    local tries=0
    while :; do
        if hwid_vm_block_of_size "$1" >/dev/null; then
            [ "$2" = yes ] && { hwid_vm_block_of_size "$1"; return 0; }
        else
            [ "$2" = no ] && return 0
        fi
        tries=$((tries + 1))
        [ $tries -ge 100 ] && { echo "guest: the disk of $1 MiB is still $( [ "$2" = yes ] && echo missing || echo there)" >&2; return 1; }
        sleep 0.1
    done
}

# hwid_vm_predictable_name INTERFACE: the name that systemd's udev would give
# a NIC: enp<bus>s<slot>[f<function>] after its PCI device (a virtio NIC's
# is the parent of its virtio device), else enx and its address (the USB
# NIC).
hwid_vm_predictable_name() {
    local device pci bus slot function
    device=$(readlink -f "/sys/class/net/$1/device")
    case ${device##*/} in
        virtio*) device=${device%/*} ;;
    esac
    pci=${device##*/}
    case $pci in
        [0-9a-f][0-9a-f][0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f].[0-7])
            bus=${pci#*:} bus=${bus%%:*}
            slot=${pci##*:} function=${slot#*.} slot=${slot%.*}
            printf 'enp%ds%d' "0x$bus" "0x$slot"
            [ "$function" = 0 ] || printf 'f%d' "$function"
            echo ;;
        *) echo "enx$(tr -d ':' < "/sys/class/net/$1/address")" ;;
    esac
}

# hwid_vm_interfaces: the names of the interfaces (bonding puts a file of
# its own beside them).
hwid_vm_interfaces() {
    local interface
    for interface in /sys/class/net/*; do
        if [ -d "$interface" ]; then echo "${interface##*/}"; fi
    done
}

# hwid_vm_rename FROM TO
hwid_vm_rename() {
    ip link set dev "$1" down && ip link set dev "$1" name "$2" ||
        { echo "guest: cannot rename $1 to $2"; return 1; }
}

hwid_vm_check_machine_identity() {
    local source_dir=$1 expected failed=0 jars copied_classpath check state interface count block scsi stick empty
    shift
    expected=$("$expected_identity" "$hwid_vm_application_key" $hwid_vm_identity_parts) ||
        { echo "guest: cannot compose the expected machine identity"; return 1; }
    echo "guest: the expected machine identity is $expected"

    # nobody runs copies in the guest's own /tmp (see guest.sh).
    hwid_vm_others=$(mktemp -d)
    jars=$(printf '%s' "$classpath" | tr ':' ' ')
    hwid_copy_for_others "$hwid_vm_others" "$hwid_tool" "$library_dir" "$source_dir/tests/lib" $jars || return 1
    copied_classpath=$(printf '%s' "$classpath" | sed "s|^|$hwid_vm_others|; s|:|:$hwid_vm_others|g")
    check=tests/lib/jvm-check.sh

    # Predictable names for the NICs, and the virtual interfaces that the
    # identity must leave out beside the dummy wlan0 and the tun wlan1.
    for interface in $(hwid_vm_interfaces); do
        [ -e "/sys/class/net/$interface/device" ] || continue
        hwid_vm_rename "$interface" "$(hwid_vm_predictable_name "$interface")" || return 1
    done
    { ip link add hwbr0 type bridge && ip link add hwveth0 type veth &&
          ip link set dev hwveth0 master hwbr0 &&
          ip link add hwdummy0 address 02:dd:00:00:00:01 type dummy && "$@" hwtun0; } ||
        { echo "guest: cannot add the virtual interfaces"; return 1; }
    echo "guest: interfaces:" $(hwid_vm_interfaces)
    state="with predictable names, a bridge, a veth pair, dummies and tun devices"
    hwid_vm_expect_identity "$expected" root "$state" || failed=1
    hwid_vm_expect_identity "$expected" nobody "$state" || failed=1
    # Besides the virtual interfaces: the USB stick (10 MiB), the ATA disk
    # whose serial is empty (4 MiB) and a loop device.
    stick=$(hwid_vm_block_of_size 10) empty=$(hwid_vm_block_of_size 4)
    hwid_vm_expect_probe_parts "$hwid_vm_identity_parts" hwbr0:virtual hwveth0:virtual veth0:virtual \
        hwdummy0:virtual hwtun0:virtual wlan0:virtual wlan1:virtual \
        "${stick##*/}:removable" "${empty##*/}:no_serial" loop0:not_a_fixed_disk || failed=1
    sh "$source_dir/$check" "$java_home" "$library_dir" "$classpath" "$scramble_key" \
        -Dhwid.application.key="$hwid_vm_application_key" -Dhwid.expected.identity="$expected" \
        machine-identity || { echo "FAILED: HidUtil.getMachineIdentity as root"; failed=1; }
    hwid_vm_unprivileged sh "$hwid_vm_others$source_dir/$check" "$java_home" "$hwid_vm_others$library_dir" \
        "$copied_classpath" "$scramble_key" \
        -Dhwid.application.key="$hwid_vm_application_key" -Dhwid.expected.identity="$expected" \
        machine-identity || { echo "FAILED: HidUtil.getMachineIdentity as nobody"; failed=1; }

    count=0
    for interface in $(hwid_vm_interfaces); do
        [ "$interface" = lo ] && continue
        count=$((count + 1))
        hwid_vm_rename "$interface" "hwnet$count" || return 1
    done
    echo "guest: interfaces:" $(hwid_vm_interfaces)
    hwid_vm_expect_identity "$expected" root "after every interface was renamed" || failed=1
    hwid_vm_expect_identity "$expected" nobody "after every interface was renamed" || failed=1

    # Every interface that has an Ethernet address gets another one.
    count=0
    for interface in $(hwid_vm_interfaces); do
        [ "$(cat "/sys/class/net/$interface/type")" = 1 ] || continue
        count=$((count + 1))
        ip link set dev "$interface" address "$(printf '02:5e:00:00:00:%02x' "$count")" ||
            { echo "guest: cannot set the address of $interface"; return 1; }
    done
    hwid_vm_expect_identity "$expected" root "after every address was set" || failed=1
    hwid_vm_expect_identity "$expected" nobody "after every address was set" || failed=1

    for interface in $(hwid_vm_interfaces); do
        [ "$interface" = lo ] || [ -e "/sys/class/net/$interface/device" ] || [ ! -e "/sys/class/net/$interface" ] ||
            ip link del dev "$interface" || { echo "guest: cannot delete $interface"; return 1; }
    done
    echo "guest: interfaces:" $(hwid_vm_interfaces)
    hwid_vm_expect_identity "$expected" root "with the virtual interfaces gone" || failed=1

    # Two loop devices of files, of sizes that no disk of the guest has, set
    # up with busybox's losetup, which every guest has (the host's root need
    # not have util-linux's).
    for count in 0 1; do
        [ -b "/dev/loop$count" ] || mknod "/dev/loop$count" b 7 "$count"
        truncate -s "$((14 + count))M" "/tmp/hwid-vm-loop$count.img" &&
            /hwid-vm/bin/busybox losetup "/dev/loop$count" "/tmp/hwid-vm-loop$count.img" ||
            { echo "guest: cannot set up /dev/loop$count"; return 1; }
    done
    hwid_vm_wait_for_block 15 yes >/dev/null || return 1
    hwid_vm_expect_identity "$expected" root "with two loop devices set up" || failed=1
    /hwid-vm/bin/busybox losetup -d /dev/loop0 && /hwid-vm/bin/busybox losetup -d /dev/loop1 ||
        { echo "guest: cannot take down the loop devices"; return 1; }
    hwid_vm_expect_identity "$expected" root "with the loop devices taken down" || failed=1

    # The stick (10 MiB) leaves as when it is pulled out, and comes back
    # when its SCSI host is scanned again.
    block=$(hwid_vm_wait_for_block 10 yes) || return 1
    scsi=$(readlink -f "$block/device")
    scsi=${scsi##*/}
    echo 1 > "$block/device/delete" && hwid_vm_wait_for_block 10 no || { echo "guest: cannot delete the stick"; return 1; }
    hwid_vm_expect_identity "$expected" root "with the USB stick deleted" || failed=1
    echo "${scsi#*:}" | tr ':' ' ' > "/sys/class/scsi_host/host${scsi%%:*}/scan" &&
        hwid_vm_wait_for_block 10 yes >/dev/null || { echo "guest: the stick did not come back"; return 1; }
    hwid_vm_expect_identity "$expected" root "with the USB stick back" || failed=1

    rm -rf "$hwid_vm_others"
    echo "hwid-vm-identity: $(hwid_vm_identity_of root)"
    return $failed
}
