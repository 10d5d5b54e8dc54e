# Shows a file of the test's own as /etc/machine-id inside a private mount
# namespace (source this file there). A bind mount needs a file to cover,
# and a minimal root (a container, a fresh debootstrap) has no
# /etc/machine-id, so where it is missing /etc gets an overlay first, whose
# upper layer lives in SCRATCH; the host's /etc is never written.
#
# hwid_mount_machine_id FILE SCRATCH
hwid_mount_machine_id() {
    local file=$1 scratch=$2
    if [ ! -e /etc/machine-id ] && [ ! -L /etc/machine-id ]; then
        mkdir -p "$scratch/etc-upper" "$scratch/etc-work"
        mount -t overlay hwid-etc -o "lowerdir=/etc,upperdir=$scratch/etc-upper,workdir=$scratch/etc-work" /etc
        : >/etc/machine-id
    fi
    mount --bind "$file" /etc/machine-id
}
