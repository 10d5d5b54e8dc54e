#!/bin/bash
# Fetches a Debian kernel and builds the busybox initramfs that the VM test
# tier boots (the fixture of tests/vm/run-vm.sh). Nothing is installed on
# the host: the packages are downloaded with apt-get and unpacked into a
# cache directory.
#
#   tests/vm/vm-image.sh [FLAVOUR [CACHE_DIR]]
#
# FLAVOUR is the kernel's, as in linux-image-FLAVOUR: amd64 (the default),
# 686, the 32-bit kernel, or arm64; the initramfs of a foreign kernel (686,
# arm64) carries Debian's busybox-static of that architecture.
# Prints two lines: the kernel and the initramfs. The amd64 kernel is an ELF
# vmlinux, started by qemu through its PVH entry; the 686 kernel has none
# and is the bzImage itself; the arm64 one is the kernel's Image as the
# package ships it (uncompressed, which qemu-system-aarch64 boots directly).
# All are cached, keyed by the kernel version and by the inputs of the
# initramfs, so that a second run only prints.
# CACHE_DIR defaults to $HWID_VM_CACHE, else ~/.cache/hwid-vm (build/hwid-vm
# without a home directory).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
user_cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
flavour=${1:-amd64}
cache=${2:-${HWID_VM_CACHE:-${user_cache:-$root/build}/hwid-vm}}

# Modules that /init loads, in this order: drivers of the VM's hardware
# (PIIX IDE, AHCI, e1000, virtio; e1000 before virtio_net, so that the
# kernel names the e1000 NIC eth0), the 9p share of the host's root, the
# overlay that makes it writable, the interface kinds that stand in for
# wlan0/wlan1 and that `hwid probe`'s checks stack on the NICs, QEMU's
# firmware configuration device, a sign of the hypervisor, and the xHCI
# controller and CDC Ethernet driver of a USB NIC, last so that it is named
# after the others; then the rest of the machine identity's hardware: the
# NVMe disk, the USB stick (USB Attached SCSI), veth pairs and loop
# devices. The arm64 kernel
# has them all as modules too (ata_piix loads there without a PIIX
# controller to drive).
modules=(sd_mod ata_piix ahci e1000 virtio_pci virtio_net virtio_blk virtio_scsi
         9pnet_virtio 9p overlay dummy tun bridge bonding ipvlan qemu_fw_cfg
         xhci_pci cdc_ether nvme uas veth loop)
init_script=$here/guest-init.sh

fail() { echo "vm-image: $*" >&2; exit 1; }
# The Debian architecture of a foreign kernel, whose packages are named
# with it (linux-image-arm64:arm64, busybox-static:arm64). The arm64 guest's
# results port is a virtio console (tests/vm/run-vm.sh): qemu's virt
# machine has one serial port of its own, the kernel's console.
case "$flavour" in
    amd64) foreign_arch= ;;
    686) foreign_arch=i386 ;;
    arm64) foreign_arch=arm64 modules+=(virtio_console) ;;
    *) fail "unknown kernel flavour '$flavour' (amd64, 686 or arm64)" ;;
esac

. "$root/tests/lib/require.sh"
hwid_require_command apt-get
hwid_require_command dpkg-deb
hwid_require_command xz "package xz-utils"
hwid_require_command readelf "package binutils"
hwid_require_file /bin/busybox "package busybox-static"

mkdir -p "$cache"
# Boots started in parallel all ask for the image; one builds it.
exec 9>"$cache/.lock"
flock 9

# The kernel that the linux-image-FLAVOUR metapackage currently points at
# (of architecture i386 for 686: "linux-image-6.1.0-9-686:i386").
package=$(apt-cache depends "linux-image-$flavour${foreign_arch:+:$foreign_arch}" 2>/dev/null |
          awk '/Depends: linux-image-[0-9]/ { sub(/:.*/, "", $2); print $2; exit }')
if [ -z "$package" ]; then
    # No package lists (offline): keep using the newest kernel already cached.
    package=$(cd "$cache" && ls -d linux-image-*-"$flavour" 2>/dev/null | sort -V | tail -n 1)
    [ -n "$package" ] || fail "cannot tell which kernel linux-image-$flavour wants, and none is cached"
fi
version=${package#linux-image-}
kdir=$cache/$package
mkdir -p "$kdir"

# fetch PACKAGE[:ARCH]: the path of its .deb in $kdir, downloaded if missing.
fetch() {
    local name=${1%%:*} found download
    found=$(ls "$kdir"/"$name"_*.deb 2>/dev/null | head -n 1 || true)
    if [ -z "$found" ]; then
        # Downloaded aside and moved in whole, so that an interrupted
        # download is never taken for the package.
        download=$(mktemp -d "$kdir/download.XXXXXX")
        (cd "$download" && apt-get download -q "$1" >&2) ||
            { [ "$(id -u)" -eq 0 ] && apt-get update -qq && (cd "$download" && apt-get download -q "$1" >&2); } ||
            { rm -rf "$download"; fail "apt-get download $1 failed"; }
        mv "$download"/"$name"_*.deb "$kdir/"
        rm -rf "$download"
        found=$(ls "$kdir"/"$name"_*.deb | head -n 1)
    fi
    echo "$found"
}
deb=$(fetch "$package${foreign_arch:+:$foreign_arch}")

if [ "$flavour" != amd64 ]; then
    kernel=$kdir/vmlinuz
    if [ ! -s "$kernel" ]; then
        dpkg-deb --fsys-tarfile "$deb" | tar -x -O "./boot/vmlinuz-$version" > "$kernel.part"
        mv "$kernel.part" "$kernel"
    fi
else
    kernel=$kdir/vmlinux
    if [ ! -s "$kernel" ]; then
        work=$(mktemp -d "$kdir/unpack.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" --wildcards './boot/vmlinuz-*'
        bzimage=$work/boot/vmlinuz-$version
        # The bzImage is a decompressor stub with an xz payload; the vmlinux in
        # it starts directly through its PVH note, without running the stub.
        offset=$(LC_ALL=C grep -abo $'\xfd7zXZ\x00' "$bzimage" | head -n 1 | cut -d: -f1)
        [ -n "$offset" ] || fail "no xz payload in $bzimage"
        tail -c +$((offset + 1)) "$bzimage" | xz -dc --single-stream > "$work/vmlinux" 2>/dev/null || true
        readelf -n "$work/vmlinux" 2>/dev/null | grep -q 'Xen.*Unknown note type: (0x00000012)\|PHYS32_ENTRY' ||
            fail "the vmlinux in $bzimage has no PVH entry note"
        mv "$work/vmlinux" "$kernel"
        rm -rf "$work"
        trap - EXIT
    fi
fi

# The init's busybox must run on the guest's kernel: the host's on amd64,
# Debian's build of the foreign architecture otherwise (the host's tools,
# such as its busybox, still pack the image).
busybox=/bin/busybox
LC_ALL=C readelf -d "$busybox" 2>/dev/null | grep -q NEEDED &&
    hwid_unmet "$busybox is linked dynamically: the initramfs needs package busybox-static"
if [ -n "$foreign_arch" ]; then
    busybox=$kdir/busybox-$foreign_arch
    if [ ! -s "$busybox" ]; then
        busybox_deb=$(fetch "busybox-static:$foreign_arch")
        dpkg-deb --fsys-tarfile "$busybox_deb" | tar -x -O ./bin/busybox > "$busybox.part"
        chmod 755 "$busybox.part"
        mv "$busybox.part" "$busybox"
    fi
fi

# The initramfs depends on the kernel's modules, the module list, busybox
# and the init script.
inputs_hash=$( { echo "$version ${modules[*]}"; sha256sum "$busybox" "$init_script"; } |
               sha256sum | cut -c1-16)
initramfs=$kdir/initramfs-$inputs_hash.cpio.gz
if [ ! -s "$initramfs" ]; then
    work=$(mktemp -d "$kdir/initramfs.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "./lib/modules/$version"
    mkdir -p "$work/tree"
    moddir=lib/modules/$version
    busybox depmod -b "$work" "$version"
    # modules.dep lists every module's dependencies, transitively.
    needed=$(for m in "${modules[@]}"; do
                 line=$(grep -E "/${m//_/[_-]}\.ko:" "$work/$moddir/modules.dep") ||
                     fail "module $m is not in $package"
                 echo "$line" | tr -d ':' | tr ' ' '\n'
             done | sort -u)
    for path in $needed; do
        install -D -m 644 "$work/$moddir/$path" "$work/tree/$moddir/$path"
    done
    cp "$work/$moddir/modules.builtin" "$work/$moddir/modules.order" "$work/tree/$moddir/"
    busybox depmod -b "$work/tree" "$version"

    mkdir -p "$work/tree/bin" "$work/tree/proc" "$work/tree/sys" "$work/tree/dev" \
             "$work/tree/host" "$work/tree/rw" "$work/tree/newroot"
    cp "$busybox" "$work/tree/bin/busybox"
    install -m 755 "$init_script" "$work/tree/init"
    printf '%s\n' "${modules[@]}" > "$work/tree/modules"
    (cd "$work/tree" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 > "$work/initramfs.cpio.gz"
    mv "$work/initramfs.cpio.gz" "$initramfs"
    rm -rf "$work"
    trap - EXIT
fi
# Another checkout sharing this cache may boot an initramfs of its own (its
# init script differs) at the same time, and removing that one left its
# next boot without an initrd: older builds of this kernel go only once no
# boot has used them for a day.
touch "$initramfs"
find "$kdir" -maxdepth 1 -name 'initramfs-*.cpio.gz' ! -name "${initramfs##*/}" -mmin +1440 -delete

# Nor are kernels that linux-image-FLAVOUR no longer points at.
find "$cache" -mindepth 1 -maxdepth 1 -type d -name "linux-image-*-$flavour" ! -name "$package" -exec rm -rf {} +

echo "$kernel"
echo "$initramfs"
