#!/bin/bash
# `hwid probe`'s section on the machine identity: every part it considered,
# whether it took it, and why not, as the library's own survey judged it.
# The crafted cases run in private network and mount namespaces whose /sys
# is a tmpfs holding a tree in the kernel's layout (tests/lib/crafted-sysfs.sh
# and what a case adds) and whose /etc/machine-id is a file of the case's,
# so that what the probe sees is the case's alone. Then the real kernel's
# software interfaces in a namespace of their own, as root and as nobody.
# The text is checked by its lines, the JSON by parsing it (probe_parts.py).
#
# Usage: parts.sh PATH-TO-hwid (HWID_LIBRARY: the library it runs with)
set -uo pipefail
hwid=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
hwid_require_root "creates private network and mount namespaces"
hwid_require_command unshare "Debian package util-linux"
hwid_require_command python3 "Debian package python3"
hwid_require_command ip "Debian package iproute2"
hwid_require_command setpriv "Debian package util-linux"
[ -n "${HWID_LIBRARY:-}" ] || hwid_unmet "run through ctest, which names the library in HWID_LIBRARY"
. "$here/../lib/assert.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# probe_case NAME MACHINE_ID_FILE [SETUP]: hwid probe and hwid probe --json
# on a crafted /sys, empty or made by SETUP (a command run with the tmpfs
# mounted at /sys), with MACHINE_ID_FILE as /etc/machine-id, into
# $work/NAME.text, NAME.json and the parsed NAME.parts. 60 seconds tell a
# probe that waits on a file from one that passes, whatever the load.
probe_case() {
    local name=$1 machine_id=$2 setup=${3:-true}
    unshare --net --mount --propagation private -- bash -c '
        set -e
        mount -t tmpfs hwid-parts /sys
        mkdir -p /sys/class/net /sys/block
        eval "$3"
        . "$4/../lib/machine-id.sh"
        hwid_mount_machine_id "$1" "$2.etc"
        timeout 60 "$0" probe >"$2.text"
        timeout 60 "$0" probe --json >"$2.json"' "$hwid" "$machine_id" "$work/$name" "$setup" "$here" 2>"$work/$name.err" \
        || { fail "$name: probe failed: $(cat "$work/$name.err")"; return 1; }
    [ -s "$work/$name.err" ] && fail "$name: probe wrote to standard error: $(cat "$work/$name.err")"
    python3 "$here/probe_parts.py" "$work/$name.json" >"$work/$name.parts" 2>&1 \
        || { fail "$name: the JSON does not parse: $(cat "$work/$name.parts") in $(cat "$work/$name.json")"; return 1; }
}

# --- the machine id ---------------------------------------------------------
# A machine id of systemd's form is taken, and never shown: reports are
# passed on, and the id identifies the machine to anyone. Every other form
# is not readable, the FIFO without a writer among them (the survey must not
# wait on it).
id=0123456789abcdef0123456789abcdef
mkfifo "$work/fifo"
while IFS='|' read -r name content choice; do
    if [ "$name" = fifo ]; then
        file=$work/fifo
    else
        file=$work/$name.id
        printf "$content" >"$file"
    fi
    probe_case "$name" "$file" || continue
    has_line "$work/$name.parts" "$choice|machine id|/etc/machine-id|null"
    has_line "$work/$name.text" "The machine identity's parts:"
    has_line "$work/$name.text" "$(printf '  %-22s%-17s%s' "$choice" 'machine id' /etc/machine-id)"
    if [ "$choice" = taken ]; then
        has_line "$work/$name.parts" "taken|0|0|1|1"
        has_line "$work/$name.text" \
            "The machine identity takes 1 of 1 parts (network address: 0, disk serial: 0, machine id: 1)"
    else
        has_line "$work/$name.parts" "taken|0|0|0|1"
        has_line "$work/$name.text" \
            "The machine identity takes 0 of 1 parts (network address: 0, disk serial: 0, machine id: 0)"
    fi
    lacks "$work/$name.text" "$id"
    lacks "$work/$name.json" "$id"
done <<CASES
valid|$id\n|taken
unterminated|$id|taken
uninitialized|uninitialized\n|not readable
empty||not readable
zeros|00000000000000000000000000000000\n|not readable
upper-case|0123456789ABCDEF0123456789ABCDEF\n|not readable
longer|${id}0\n|not readable
fifo||not readable
CASES

# --- network interfaces and disks of a crafted machine ----------------------
# Its interfaces exist in sysfs only, so the kernel keeps no permanent
# address for them: an address counts where addr_assign_type is 0. Added to
# the shared tree: an interface named with escape sequences, whose name must
# reach neither the terminal nor the JSON raw; an interface's
# addr_assign_type and a disk's serial that are FIFOs, which the survey must
# not wait on; a second path to one disk; and a serial with a quote and a
# backslash, which the text quotes.
printf '%s\n' "$id" >"$work/machine.id"
hostile=$'e\033[2Jx'
cat >"$work/machine-setup.sh" <<SETUP
set -e
bash '$here/../lib/crafted-sysfs.sh' /sys
dir=/sys/devices/pci0000:00/0000:00:08.0/net
mkdir -p "\$dir/$hostile" "\$dir/enp0s9"
ln -s ../../../0000:00:08.0 "\$dir/$hostile/device"
printf '0\\n' >"\$dir/$hostile/addr_assign_type"
printf '02:1b:21:0a:20:01\\n' >"\$dir/$hostile/address"
ln -s "../../devices/pci0000:00/0000:00:08.0/net/$hostile" "/sys/class/net/$hostile"
ln -s ../../../0000:00:08.0 "\$dir/enp0s9/device"
mkfifo "\$dir/enp0s9/addr_assign_type"
ln -s ../../devices/pci0000:00/0000:00:08.0/net/enp0s9 /sys/class/net/enp0s9
# sdc: a second path to sda's disk, the same unit serial number page.
unit=/sys/devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0
mkdir -p "\$unit/block/sdc"
printf '0\\n' >"\$unit/block/sdc/removable"
ln -s ../../../2:0:0:0 "\$unit/block/sdc/device"
cp /sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/vpd_pg80 "\$unit/vpd_pg80"
ln -s ../devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0/block/sdc /sys/block/sdc
# vdc: a serial with a quote and a backslash; nvme1n1: a serial that is a FIFO.
virtio=/sys/devices/pci0000:00/0000:00:09.0/virtio4
mkdir -p "\$virtio/block/vdc"
printf '0\\n' >"\$virtio/block/vdc/removable"
ln -s ../../../virtio4 "\$virtio/block/vdc/device"
printf 'Q"M\\\\1\\n' >"\$virtio/block/vdc/serial"
ln -s ../devices/pci0000:00/0000:00:09.0/virtio4/block/vdc /sys/block/vdc
nvme=/sys/devices/pci0000:00/0000:00:0a.0/nvme/nvme1
mkdir -p "\$nvme/nvme1n1"
printf '0\\n' >"\$nvme/nvme1n1/removable"
ln -s ../../nvme1 "\$nvme/nvme1n1/device"
mkfifo "\$nvme/serial"
ln -s ../devices/pci0000:00/0000:00:0a.0/nvme/nvme1/nvme1n1 /sys/block/nvme1n1
SETUP
probe_case machine "$work/machine.id" "bash '$work/machine-setup.sh'" || true
if [ -s "$work/machine.parts" ]; then
    for line in "taken|network address|enp0s3|52:54:00:12:34:56" \
                "repeat|network address|enp0s4|52:54:00:12:34:56" \
                "no permanent address|network address|wlp2s0|null" \
                "virtual|network address|docker0|null" \
                "not readable|network address|enp0s9|null" \
                "taken|network address|$hostile|02:1B:21:0A:20:01" \
                "not a fixed disk|disk serial|loop0|null" \
                "taken|disk serial|nvme0n1|S3Z9NB0K123456" \
                "not readable|disk serial|nvme1n1|null" \
                "taken|disk serial|sda|WD-WCC4N1234567" \
                "removable|disk serial|sdb|null" \
                "repeat|disk serial|sdc|WD-WCC4N1234567" \
                "taken|disk serial|vda|VIRTIO-0001" \
                "no serial|disk serial|vdb|null" \
                'taken|disk serial|vdc|Q"M\1' \
                "taken|machine id|/etc/machine-id|null"; do
        has_line "$work/machine.parts" "$line"
    done
    has_line "$work/machine.text" "$(printf '  %-22s%-17s%s' taken 'network address' 'enp0s3 52:54:00:12:34:56')"
    has_line "$work/machine.text" "$(printf '  %-22s%-17s%s' taken 'network address' '"e\x1B[2Jx" 02:1B:21:0A:20:01')"
    has_line "$work/machine.text" "$(printf '  %-22s%-17s%s' virtual 'network address' docker0)"
    [ "$(tr -dc '\033' <"$work/machine.text" | wc -c)" -eq 0 ] || fail "the text holds an escape byte raw: $(cat -v "$work/machine.text")"
    [ "$(tr -dc '\033' <"$work/machine.json" | wc -c)" -eq 0 ] || fail "the JSON holds an escape byte raw"
    has_text "$work/machine.json" '"source":"e\u001B[2Jx"'
    has_line "$work/machine.text" "$(printf '  %-22s%-17s%s' taken 'disk serial' 'vdc "Q\"M\\1"')"
    has_line "$work/machine.text" "$(printf '  %-22s%-17s%s' removable 'disk serial' sdb)"
    has_line "$work/machine.parts" "taken|2|4|1|16"
    has_line "$work/machine.text" \
        "The machine identity takes 7 of 16 parts (network address: 2, disk serial: 4, machine id: 1)"
fi

# --- the real kernel's software interfaces ----------------------------------
# A bridge with a veth port, a tun device and, where the kernel makes them,
# a dummy: each is virtual, and none is taken. Sysfs is mounted anew so that
# it shows the namespace's interfaces; its disks are this machine's, so
# only the interfaces are judged here. As nobody, the section is the same
# as root's: the survey reads nothing that only root may read.
. "$here/../lib/copy-for-others.sh"
for_others=$(mktemp -d)
trap 'rm -rf "$work" "$for_others"' EXIT
hwid_copy_for_others "$for_others" "$hwid" "$(dirname "$HWID_LIBRARY")"
unshare --net --mount --propagation private -- bash -c '
    set -e
    ip link add br0 type bridge
    ip link add ve0 type veth peer name ve1
    ip link set ve1 master br0
    ip tuntap add dev tn0 mode tun
    ip link add dm0 type dummy 2>/dev/null || true
    mount -t sysfs hwid-parts /sys
    . "$4/../lib/machine-id.sh"
    hwid_mount_machine_id "$2" "$1/kernel-etc"
    "$0" probe --json >"$1/kernel.json"
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        env LD_LIBRARY_PATH="$3$(dirname "$HWID_LIBRARY")" "$3$0" probe --json >"$1/kernel-nobody.json"
    ip -o link show | cut -d: -f2 | sed "s/@.*//; s/^ *//" >"$1/kernel.names"' \
    "$hwid" "$work" "$work/machine.id" "$for_others" "$here" 2>"$work/kernel.err" \
    || fail "probe on the kernel's interfaces failed: $(cat "$work/kernel.err")"
if python3 "$here/probe_parts.py" "$work/kernel.json" >"$work/kernel.parts" 2>&1; then
    while read -r name; do
        has_line "$work/kernel.parts" "virtual|network address|$name|null"
    done <"$work/kernel.names"
    grep -qE '^taken\|0\|' "$work/kernel.parts" || fail "a software interface is taken: $(cat "$work/kernel.parts")"
    python3 -c 'import json, sys
root, nobody = (json.load(open(f))["machine_identity"] for f in sys.argv[1:])
sys.exit(root != nobody)' "$work/kernel.json" "$work/kernel-nobody.json" \
        || fail "nobody's section differs from root's: $(cat "$work/kernel-nobody.json")"
else
    fail "the JSON does not parse: $(cat "$work/kernel.parts")"
fi

finish
