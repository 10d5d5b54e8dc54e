#!/bin/bash
# `hwid probe` and `hwid show` inside tests/lib/netns-fixture.sh, whose network
# and /dev are known: eth0 and eth1 answer, wlan0 is absent, wlan1 answers
# with zeros, enp0s3 is an interface the identity does not consider;
# /dev/sda is a character device and /dev/hdb a directory. Added here:
# /dev/sdb, a block device that only root may read, and /dev/hdc, a
# readable block device that does not answer the identity request.
#
# Usage: fixture.sh probe.sh PATH-TO-hwid JAVA_HOME CLASSPATH
set -uo pipefail
hwid=$1 java_home=$2 classpath=$3
here=$(dirname "$0")
. "$here/../lib/require.sh"
[ -n "${HWID_EXPECTED_RECORD_HEX:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_command setpriv "Debian package util-linux"
# A block device that no drive-identity request can reach: a loop, zram or
# RAM disk.
virtual_disk=
for entry in /sys/block/loop* /sys/block/zram* /sys/block/ram*; do
    [ -e "$entry/dev" ] && { virtual_disk=$entry; break; }
done
[ -n "$virtual_disk" ] || hwid_unmet "needs a loop, zram or RAM block device (modprobe loop)"
hwid_require_file "$java_home/bin/java" "a JDK of this architecture"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# has_line FILE LINE: FILE holds LINE exactly.
has_line() { grep -qxF -- "$2" "$1" || fail "no line '$2' in: $(cat "$1")"; }
lacks() { ! grep -qF -- "$2" "$1" || fail "unexpected '$2' in: $(cat "$1")"; }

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

[ "$failures" -eq 0 ] || exit 1
