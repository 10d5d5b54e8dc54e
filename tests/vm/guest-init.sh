#!/bin/busybox sh
# /init of the test VM's initramfs (packed by scripts/vm-image.sh).
#
# Loads the drivers, mounts the host's root (shared read-only over 9p) with
# a tmpfs overlay on top so that the guest may write (its writes are
# discarded), and runs the command file named by the kernel parameter
# hwid_command inside that tree with this busybox's sh. Everything the
# command prints goes to the second serial port; its exit status follows as
# the last line, "hwid-vm-status: N". Then the VM powers off.
/bin/busybox --install -s /bin
export PATH=/bin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

results=/dev/ttyS1
# Raw, so that the host reads exactly what was printed (no "\r\n").
stty -F "$results" raw -echo 2>/dev/null

finish() {
    echo "hwid-vm-status: $1" > "$results"
    sync
    poweroff -f
}

# /modules lists them in loading order; modprobe brings their dependencies.
for module in $(cat /modules); do
    modprobe "$module" || { echo "init: modprobe $module failed" > "$results"; finish 125; }
done

# Reads from the host are cached in the guest: the share is read-only.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /host &&
    mount -t tmpfs -o mode=755 tmpfs /rw &&
    mkdir -p /rw/upper /rw/work &&
    mount -t overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work overlay /newroot &&
    mount -t proc proc /newroot/proc &&
    mount -t sysfs sysfs /newroot/sys &&
    mount -t devtmpfs devtmpfs /newroot/dev ||
    { echo "init: cannot mount the host's root" > "$results"; finish 125; }

if [ -z "$hwid_command" ] || [ ! -f "/newroot$hwid_command" ]; then
    echo "init: no command file '$hwid_command' (kernel parameter hwid_command)" > "$results"
    finish 125
fi

# The command file is read by this busybox, which runs on either guest
# kernel (the host's /bin/sh need not); its applets are in /hwid-vm/bin of
# the new root.
mkdir -p /newroot/hwid-vm/bin &&
    cp /bin/busybox /newroot/hwid-vm/bin/busybox &&
    chroot /newroot /hwid-vm/bin/busybox --install -s /hwid-vm/bin ||
    { echo "init: cannot install busybox in the new root" > "$results"; finish 125; }

chroot /newroot /hwid-vm/bin/busybox sh "$hwid_command" > "$results" 2>&1 < /dev/null
finish $?
