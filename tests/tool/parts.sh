#!/bin/bash
# `hwid probe`'s section on the machine identity: every part it considered,
# whether it took it, and why not, as the library's own survey judged it.
# Each case runs in private network and mount namespaces whose /sys is a
# tmpfs holding a crafted tree in the kernel's layout and whose
# /etc/machine-id is a file of the case's, so that what the probe sees is
# the case's alone. The text is checked by its lines, the JSON by parsing
# it (probe_parts.py).
#
# Usage: parts.sh PATH-TO-hwid
set -uo pipefail
hwid=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
hwid_require_root "creates private network and mount namespaces"
hwid_require_command unshare "Debian package util-linux"
hwid_require_command python3 "Debian package python3"
. "$here/../lib/assert.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# probe_case NAME MACHINE_ID_FILE: hwid probe and hwid probe --json on an
# empty crafted /sys with MACHINE_ID_FILE as /etc/machine-id, into
# $work/NAME.text, NAME.json and the parsed NAME.parts. 60 seconds tell a
# probe that waits on a file from one that passes, whatever the load.
probe_case() {
    local name=$1 machine_id=$2
    unshare --net --mount --propagation private -- bash -c '
        set -e
        mount -t tmpfs hwid-parts /sys
        mkdir -p /sys/class/net /sys/block
        . "$3/../lib/machine-id.sh"
        hwid_mount_machine_id "$1" "$2.etc"
        timeout 60 "$0" probe >"$2.text"
        timeout 60 "$0" probe --json >"$2.json"' "$hwid" "$machine_id" "$work/$name" "$here" 2>"$work/$name.err" \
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

finish
