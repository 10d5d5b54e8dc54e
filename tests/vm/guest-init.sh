#!/bin/busybox sh
# /init of the test VM's initramfs (packed by tests/vm/vm-image.sh).
#
# Loads the drivers, mounts the host's root (shared read-only over 9p) with
# a tmpfs overlay on top so that the guest may write (its writes are
# discarded), and runs the command file named by the kernel parameter
# hwid_command inside that tree with this busybox's sh. Everything the
# command prints goes to the serial port named by the kernel parameter
# hwid_results (the console has a port of its own); its exit status follows
# as the last line, "hwid-vm-status: N". Then the VM powers off.
/bin/busybox --install -s /bin
export PATH=/bin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

# /modules lists them in loading order; modprobe brings their dependencies.
# A failure is told on the console: the results port may be one that a
# module drives (the arm64 guest's virtio console).
for module in $(cat /modules); do
    modprobe "$module" || { echo "init: modprobe $module failed"; poweroff -f; }
done

# A virtio console's port comes up once the host has answered the driver,
# its node a moment before it opens: wait until it does (10 s at most).
results=${hwid_results:-}
tries=0
until [ -c "$results" ] && (: <> "$results") 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        echo "init: cannot open the results port '$results' (kernel parameter hwid_results)"
        poweroff -f
    fi
    sleep 0.1
done
# Open on descriptor 3 while init runs: a virtio console drops its
# settings when its last descriptor closes. Raw, so that the host reads
# exactly what was printed (no "\r\n").
exec 3<> "$results"
stty raw -echo <&3 2>/dev/null

# Each step after the result goes to the kernel's log, which the console
# shows with the kernel's time stamp, so that a guest that hangs on its way
# out shows where, and every boot how long each step took.
finish() {
    echo "hwid-vm-status: $1" >&3
    echo "init: status $1, syncing" > /dev/kmsg
    sync
    echo "init: powering off" > /dev/kmsg
    poweroff -f
}

# Reads from the host are cached in the guest: the share is read-only.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /host &&
    mount -t tmpfs -o mode=755 tmpfs /rw &&
    mkdir -p /rw/upper /rw/work &&
    mount -t overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work overlay /newroot &&
    mount -t proc proc /newroot/proc &&
    mount -t sysfs sysfs /newroot/sys &&
    mount -t devtmpfs devtmpfs /newroot/dev ||
    { echo "init: cannot mount the host's root" >&3; finish 125; }

if [ -z "$hwid_command" ] || [ ! -f "/newroot$hwid_command" ]; then
    echo "init: no command file '$hwid_command' (kernel parameter hwid_command)" >&3
    finish 125
fi

# The command file is read by this busybox, which runs on either guest
# kernel (the host's /bin/sh need not); its applets are in /hwid-vm/bin of
# the new root.
mkdir -p /newroot/hwid-vm/bin &&
    cp /bin/busybox /newroot/hwid-vm/bin/busybox &&
    chroot /newroot /hwid-vm/bin/busybox --install -s /hwid-vm/bin ||
    { echo "init: cannot install busybox in the new root" >&3; finish 125; }

chroot /newroot /hwid-vm/bin/busybox sh "$hwid_command" >&3 2>&1 3>&- < /dev/null
finish $?
