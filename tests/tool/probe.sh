#!/bin/bash
# `hwid probe` and `hwid show` inside tests/lib/netns-fixture.sh, whose network
# and /dev are known: eth0 and eth1 answer, wlan0 is absent, wlan1 answers
# with zeros, enp0s3 is an interface the identity does not consider;
# /dev/sda is a character device and /dev/hdb a directory. Added here:
# /dev/sdb, a block device that only root may read, and /dev/hdc, a
# readable block device that does not answer the identity request. How long
# the answers last is checked on these interfaces and on a veth and bridges
# in namespaces of their own, as root and as nobody. Then root's probe in
# another user's namespaces, where that user chose names with escape
# sequences, and with a FIFO, /dev/zero and a sparse file over files it
# reads.
#
# Usage: netns-fixture.sh probe.sh PATH-TO-hwid JAVA_HOME CLASSPATH ADDRESS-SPACE-KIB
# (the bound on hwid's address space where a file would grow without end).
set -uo pipefail
hwid=$1 java_home=$2 classpath=$3 address_space_kib=$4
here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
[ -n "${HWID_EXPECTED_RECORD_HEX:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_command setpriv "Debian package util-linux"
hwid_require_command nsenter "Debian package util-linux"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- unshare --user --map-root-user true 2>/dev/null \
    || hwid_unmet "needs user namespaces that users other than root may create (sysctl kernel.unprivileged_userns_clone=1)"
# A block device that no drive-identity request can reach: a loop, zram or
# RAM disk.
virtual_disk=
for entry in /sys/block/loop* /sys/block/zram* /sys/block/ram*; do
    [ -e "$entry/dev" ] && { virtual_disk=$entry; break; }
done
[ -n "$virtual_disk" ] || hwid_unmet "needs a loop, zram or RAM block device (modprobe loop)"
hwid_require_file "$java_home/bin/java" "a JDK of this architecture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- show: what getCryptedHid returns in this namespace ----------------------
# scramble TEXT KEY: TEXT XORed with the repeating KEY, in hexadecimal.
scramble() {
    local text=$1 key=$2 out= i
    for ((i = 0; i < ${#text}; i++)); do
        printf -v out '%s%02X' "$out" \
            $(( $(printf '%d' "'${text:i:1}") ^ $(printf '%d' "'${key:i % ${#key}:1}") ))
    done
    printf '%s' "$out"
}
identity=$("$hwid" show)
[ "$identity" = "$(scramble "$HWID_EXPECTED_RECORD" "$HWID_TEST_KEY")" ] \
    || fail "hwid show printed $identity for the record '$HWID_EXPECTED_RECORD'"
"$java_home/bin/java" -Djava.library.path="$(dirname "$HWID_LIBRARY")" \
    -cp "$classpath" org.hwid.hid.Demo >"$work/jvm" 2>&1 || fail "Demo failed: $(cat "$work/jvm")"
has_line "$work/jvm" "Identity: $identity"
"$hwid" show --record >"$work/record"
has_line "$work/record" "record: ${#HWID_EXPECTED_RECORD} bytes \"$HWID_EXPECTED_RECORD\""
has_line "$work/record" "  02:00:5E:10:0A:F0"

# --- nodes the fixture does not make ------------------------------------------
IFS=: read -r major minor <"$virtual_disk/dev"
mknod /dev/sdb b "$major" "$minor"
chown 65534:disk /dev/sdb
chmod 0660 /dev/sdb
mknod /dev/hdc b "$major" "$minor"
chmod 0444 /dev/hdc

# --- probe as root --------------------------------------------------------------
"$hwid" probe >"$work/probe" 2>"$work/err" || fail "probe exited $?"
[ -s "$work/err" ] && fail "probe wrote to standard error: $(cat "$work/err")"
has_line "$work/probe" "Interfaces the identity reads:"
has_line "$work/probe" "  eth0      answers  0A:F0:12:34:56:78"
has_line "$work/probe" "  eth1      answers  02:00:5E:10:0A:F0"
has_line "$work/probe" "  wlan0     silent   no such interface"
has_line "$work/probe" "  wlan1     answers  00:00:00:00:00:00 (all zeros: the interface has no hardware address of its own)"
has_line "$work/probe" "Drive nodes the identity reads:"
has_line "$work/probe" "  /dev/hda  silent   no such device node: the IDE names /dev/hd* do not exist on Linux 5.14 and later"
has_line "$work/probe" "  /dev/hdb  silent   not a block device, so no drive can answer there"
grep -qE '^  /dev/hdc  silent   the drive does not answer the identity request \(.+\): NVMe, virtio and most USB-bridge disks do not$' "$work/probe" \
    || fail "no silent /dev/hdc in: $(cat "$work/probe")"
has_line "$work/probe" "  /dev/hdd  silent   no such device node: the IDE names /dev/hd* do not exist on Linux 5.14 and later"
has_line "$work/probe" "  /dev/sda  silent   not a block device, so no drive can answer there"
grep -qE '^  /dev/sdb  silent   the drive does not answer the identity request' "$work/probe" \
    || fail "root should read /dev/sdb: $(cat "$work/probe")"
has_line "$work/probe" "Not considered by the identity:"
has_line "$work/probe" "  interface enp0s3          02:BA:DD:0E:E0:01"
lacks "$work/probe" "interface lo"
lacks "$work/probe" "interface eth0"
# Disks with hardware behind them, under names the identity does not read;
# this /dev holds none of their nodes.
for entry in /sys/block/*; do
    name=${entry##*/}
    [ -e "$entry/device" ] || continue
    case $name in hd[a-d] | sd[ab]) continue ;; esac
    has_line "$work/probe" "  disk /dev/$name (no device node)"
done
lacks "$work/probe" "disk /dev/loop"

"$hwid" probe --json >"$work/json" || fail "probe --json exited $?"
for member in '{"name":"eth0","answers":true,"mac":"0A:F0:12:34:56:78"}' \
              '{"name":"wlan0","answers":false,"reason":"no such interface"}' \
              '{"name":"wlan1","answers":true,"mac":"00:00:00:00:00:00","remark":"all zeros: the interface has no hardware address of its own"}' \
              '{"name":"/dev/sda","answers":false,"reason":"not a block device, so no drive can answer there"}' \
              '"other_interfaces":[{"name":"enp0s3","mac":"02:BA:DD:0E:E0:01"}]'; do
    grep -qF -- "$member" "$work/json" || fail "probe --json lacks $member: $(cat "$work/json")"
done
if command -v python3 >/dev/null; then
    python3 -m json.tool "$work/json" >/dev/null || fail "probe --json is not JSON: $(cat "$work/json")"
fi

# --- probe without the power to override file permissions ---------------------
setpriv --bounding-set -dac_override,-dac_read_search "$hwid" probe >"$work/unprivileged" \
    || fail "unprivileged probe exited $?"
has_line "$work/unprivileged" "  /dev/sdb  silent   permission denied: reading it needs root or the group \"disk\""
grep -qE '^  /dev/hdc  silent   the drive does not answer the identity request' "$work/unprivileged" \
    || fail "/dev/hdc is readable by anyone: $(cat "$work/unprivileged")"

# Only reads: the nodes are as they were.
[ "$(stat -c '%F %a %u:%g' /dev/sdb)" = "block special file 660 65534:$(getent group disk | cut -d: -f3)" ] \
    || fail "/dev/sdb changed: $(stat -c '%F %a %u:%g' /dev/sdb)"

# --- how long the answers last -----------------------------------------------------
# Sysfs shows the network namespace that mounted it; this one mounts its own.
mount -t sysfs hwid-sys /sys
"$hwid" probe >"$work/lasting" || fail "probe exited $?"
has_line "$work/lasting" "How long the answers are likely to last:"
has_line "$work/lasting" "  eth0      set by software: lasts as long as whatever sets it"
has_line "$work/lasting" "            addr_assign_type: 3 (set); device: virtual: veth, macvlan or the like (linked to interface $(cat /sys/class/net/enp0s3/ifindex)); type: 1 (Ethernet)"
has_line "$work/lasting" "  eth1      set by software: lasts as long as whatever sets it"
has_line "$work/lasting" "            addr_assign_type: 3 (set); device: virtual: tap; type: 1 (Ethernet)"
has_line "$work/lasting" "  wlan1     no address of its own: the same zeros on every machine"
has_line "$work/lasting" "            addr_assign_type: 0 (permanent); device: virtual: tun; type: 65534 (no link layer)"
has_line "$work/lasting" "This machine:"
grep -qE '^  container        .' "$work/lasting" || fail "no container line in: $(cat "$work/lasting")"
grep -qE '^  virtual machine  .' "$work/lasting" || fail "no virtual machine line in: $(cat "$work/lasting")"
grep -qE '^Likely to last: 0 of 3 answering parts( \(.*\))?$' "$work/lasting" \
    || fail "no summary of 3 answers, none lasting, in: $(cat "$work/lasting")"
"$hwid" probe --json >"$work/lasting-json" || fail "probe --json exited $?"
for member in '{"name":"eth1","lasts":false,"verdict":"set by software: lasts as long as whatever sets it","facts":[{"name":"addr_assign_type","value":"3 (set)"},{"name":"device","value":"virtual: tap"},{"name":"type","value":"1 (Ethernet)"}],"kind":"virtual","removable":false,"shared_default":null,"address":"set","taken_from":null}' \
              '"summary":{"lasting":0,"answering":3,'; do
    grep -qF -- "$member" "$work/lasting-json" || fail "probe --json lacks $member: $(cat "$work/lasting-json")"
done

# eth0 of other kinds, each in a network namespace of its own.
while IFS='|' read -r setup verdict device; do
    unshare --net --mount --propagation private -- \
        bash -c "$setup && mount -t sysfs hwid-sys /sys && exec \"\$0\" probe" "$hwid" >"$work/kind" 2>&1 \
        || fail "probe after '$setup' exited $?: $(cat "$work/kind")"
    has_line "$work/kind" "  eth0      $verdict"
    grep -qF -- "; device: $device" "$work/kind" || fail "no device '$device' after '$setup': $(cat "$work/kind")"
done <<'CASES'
ip link add eth0 type veth peer name peer0|random: changes whenever the interface is created|virtual: veth, macvlan or the like
ip link add eth0 type bridge|random: changes whenever the interface is created|virtual: bridge
ip link add eth0 type bridge && ip link set eth0 address 02:00:00:00:00:0e|set by software: lasts as long as whatever sets it|virtual: bridge
CASES

# An eth0 of another namespace than the one sysfs shows is not described.
unshare --net -- bash -c 'ip link add eth0 type veth peer name peer0 && exec "$0" probe' "$hwid" >"$work/foreign" 2>&1 \
    || fail "probe with another namespace's sysfs exited $?"
has_line "$work/foreign" "  eth0      not known: sysfs shows another network namespace's interface of this name"

# --- what another user chose is printed escaped -------------------------------
# Another user, in user, network, mount and PID namespaces of its own, names
# a bridge with escape sequences, gives its process 1 a container= value
# that sets the terminal's title and clears the screen (OSC and CSI), and
# names the group of /dev/sdb with an escape sequence in an /etc/group of its
# own. Root's probe in those namespaces prints all of it escaped, with and
# without the power to override file permissions (without it, /dev/sdb's
# reason names the group). That /etc is a tmpfs whose entries are links
# into the machine's /etc, bound below /mnt, and whose group file is its
# own; the machine's own links are copied as they are, so that relative
# ones (/etc/mtab, /etc/os-release) still resolve. A mount on /etc/group itself would vanish whenever a user is added
# or removed on the machine meanwhile: useradd and userdel replace the file
# by a rename, and the kernel then detaches the mounts on the replaced file
# in every namespace. An overlay over /etc would not do either, since the
# kernel refuses one in a user namespace when another namespace has mounts
# below /etc, as a container's /etc/resolv.conf is.
bridge=$'e\033[7mX\033[0m'
container=$'\033]0;owned\007\033[2J'
group=$'d\033[2Jisk'
coproc attacker {
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        unshare --user --map-root-user --net --mount --pid --fork --kill-child --mount-proc -- \
        env -i PATH="$PATH" container="$container" bridge="$bridge" \
            group_line="$group:x:$(stat -c %g /dev/sdb):" \
        bash -c 'mount -t tmpfs hwid-attacker /mnt && mkdir /mnt/etc /mnt/machine-etc &&
                 mount --rbind /etc /mnt/machine-etc &&
                 for entry in /mnt/machine-etc/* /mnt/machine-etc/.[!.]*; do
                     if [ -L "$entry" ]; then
                         cp -P "$entry" /mnt/etc/ || exit
                     elif [ -e "$entry" ]; then
                         ln -s "$entry" "/mnt/etc/${entry##*/}" || exit
                     fi
                 done &&
                 rm /mnt/etc/group && printf "%s\n" "$group_line" >/mnt/etc/group &&
                 mount --bind /mnt/etc /etc &&
                 ip link add name "$bridge" address 02:00:00:00:00:1b type bridge &&
                 echo ready && exec sleep 600' 2>&1
}
# unshare ignores SIGTERM while its child runs; SIGKILL ends it, and --kill-child
# the namespaces' process 1 with it.
attacker_pid=$attacker_PID
trap 'kill -KILL "$attacker_pid" 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 60 ready <&"${attacker[0]}"
if [ "$ready" != ready ]; then
    fail "another user's namespaces could not be set up: $ready"
else
    read -r attacker_init <"/proc/$attacker_pid/task/$attacker_pid/children"
    nsenter --target "$attacker_init" --net --mount -- "$hwid" probe >"$work/hostile" 2>&1 \
        || fail "probe in another user's namespaces exited $?: $(cat -v "$work/hostile")"
    nsenter --target "$attacker_init" --net --mount -- \
        setpriv --bounding-set -dac_override,-dac_read_search "$hwid" probe >"$work/hostile-unprivileged" 2>&1 \
        || fail "probe without dac_override in another user's namespaces exited $?"
    for run in hostile hostile-unprivileged; do
        [ "$(tr -dc '\033\007' <"$work/$run" | wc -c)" -eq 0 ] \
            || fail "$run probe printed escape or bell bytes raw: $(cat -v "$work/$run")"
    done
    has_line "$work/hostile" '  interface "e\x1B[7mX\x1B[0m" 02:00:00:00:00:1B'
    grep -qE '^  container        (.*, )?\\x1B]0;owned\\x07\\x1B\[2J$' "$work/hostile" \
        || fail "no escaped container= value on the container line: $(cat -v "$work/hostile")"
    grep -qE '^Likely to last: .*in a container: (.*, )?\\x1B]0;owned\\x07\\x1B\[2J' "$work/hostile" \
        || fail "no escaped container= value in the summary: $(cat -v "$work/hostile")"
    has_line "$work/hostile-unprivileged" '  /dev/sdb  silent   permission denied: reading it needs root or the group "d\x1B[2Jisk"'
fi
kill -KILL "$attacker_pid"
wait "$attacker_pid" 2>/dev/null

# --- files that would block or fill memory ------------------------------------
# In a private mount namespace, each over a file the probe reads: a FIFO
# without a writer (reading it would wait for ever), /dev/zero (it never
# ends) and a sparse 64 GiB file. The probe says so of each and finishes;
# 60 seconds tell a hang from a pass whatever the load (it must not wait at
# all), and the bounded address space keeps a reader that reads on from
# taking the machine's memory.
mkfifo "$work/fifo"
truncate -s 64G "$work/sparse"
while IFS='|' read -r target stand_in shown; do
    unshare --mount --propagation private -- bash -c \
        'mount --bind "$1" "$2" && ulimit -v "$3" && exec timeout 60 "$0" probe' \
        "$hwid" "$stand_in" "$target" "$address_space_kib" >"$work/stand-in" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "probe with $stand_in over $target exited $status: $(head -c 3000 "$work/stand-in")"
    else
        grep -qF -- "$shown" "$work/stand-in" || fail "probe with $stand_in over $target does not say '$shown': $(cat "$work/stand-in")"
    fi
done <<CASES
/proc/1/environ|$work/fifo|/proc/1/environ: unreadable (not a regular file)
/sys/class/net/eth0/addr_assign_type|$work/fifo|addr_assign_type: unreadable (not a regular file)
/proc/cpuinfo|/dev/zero|/proc/cpuinfo: unreadable (not a regular file)
/proc/1/cgroup|$work/sparse|/proc/1/cgroup: unreadable (larger than 16 MiB)
CASES

# As nobody, from copies that nobody can reach: what it cannot read is
# named, and the rest is still told.
. "$here/../lib/copy-for-others.sh"
for_others=$(mktemp -d)
library_dir=$(dirname "$HWID_LIBRARY")
hwid_copy_for_others "$for_others" "$hwid" "$library_dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env LD_LIBRARY_PATH="$for_others$library_dir" "$for_others$hwid" probe >"$work/nobody" 2>&1 \
    || fail "probe as nobody exited $?: $(cat "$work/nobody")"
rm -rf "$for_others"
grep -qE '^                   (.*; )?/proc/1/environ: unreadable \(Permission denied\)' "$work/nobody" \
    || fail "probe as nobody does not say that it could not read /proc/1/environ: $(cat "$work/nobody")"
has_line "$work/nobody" "  eth1      set by software: lasts as long as whatever sets it"
grep -qE '^Likely to last: 0 of 3 answering parts' "$work/nobody" || fail "no summary as nobody: $(cat "$work/nobody")"

finish
