#!/bin/bash
# Boots one stage of tests/vm/run-vm.sh many times, several side by side,
# and counts how the boots ended: passed, failed, or ended by run-vm.sh
# after their result because the guest did not power off. From each boot's
# console it reads the kernel's time stamps of the steps that follow the
# result (tests/vm/guest-init.sh: the result and sync, power-off, the
# kernel's "reboot: Power down"), so that a boot that hung shows the last
# step it reached and every other one how long the steps took. Run by
# hand, to hunt a rare hang of a guest (docs/testing.md, "The emulated
# guests' rare faults").
#
#   tests/vm/repeat-boots.sh STAGE BUILD_DIR WORK_DIR BOOTS SIDE_BY_SIDE [REFERENCE_DIR]
#
# Boot N leaves its files in WORK_DIR/N and what run-vm.sh printed in
# WORK_DIR/N.log. Exits 0 when every boot passed and powered off by itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

[ $# -eq 5 ] || [ $# -eq 6 ] ||
    { echo "usage: $0 STAGE BUILD_DIR WORK_DIR BOOTS SIDE_BY_SIDE [REFERENCE_DIR]" >&2; exit 2; }
stage=$1 build=$2 work=$3 boots=$4 side_by_side=$5 reference=${6:-}
mkdir -p "$work"

boot() {
    local status=0
    "$here/run-vm.sh" "$stage" "$build" "$work/$1" ${reference:+"$reference"} > "$work/$1.log" 2>&1 || status=$?
    echo "$status" > "$work/$1.status"
}
started=$(date +%s)
for ((n = 1; n <= boots; n++)); do
    while [ "$(jobs -rp | wc -l)" -ge "$side_by_side" ]; do
        wait -n || true
    done
    boot "$n" &
done
wait

# steps CONSOLE: the seconds from the result to power-off and from there
# to the kernel's power-down, or the last step reached.
steps() {
    awk '
        function stamp(line) { sub(/^\[ */, "", line); sub(/\].*/, "", line); return line + 0 }
        /\] init: status [0-9]+, syncing/ { result = stamp($0); last = "the result (then sync)" }
        /\] init: powering off/ { off = stamp($0); last = "power-off (sync returned)" }
        /\] reboot: Power down/ { down = stamp($0); last = "the power-down" }
        END {
            if (result == "" || off == "" || down == "") { print "stopped after " (last == "" ? "no step" : last); exit }
            printf "sync %.3f s, power-off %.3f s\n", off - result, down - off
        }' "$1"
}

passed=0 failed=0 ended=0 longest=0
for ((n = 1; n <= boots; n++)); do
    status=$(cat "$work/$n.status")
    if grep -q 'did not power off' "$work/$n.log"; then
        ended=$((ended + 1)) outcome="ended after its result"
    elif [ "$status" -eq 0 ]; then
        passed=$((passed + 1)) outcome=passed
    else
        failed=$((failed + 1)) outcome="failed ($status)"
    fi
    timing=$(steps "$work/$n/console.log" 2>/dev/null || echo "no console")
    echo "boot $n: $outcome; $timing"
    case "$timing" in
        sync*) longest=$(awk -v a="$longest" -v t="$timing" 'BEGIN {
                   split(t, f, /[ ,]+/); s = f[2] + f[5]; print (s > a ? s : a) }') ;;
    esac
done
echo "$stage: $boots boots, $side_by_side side by side, in $(($(date +%s) - started)) s:" \
    "$passed passed, $failed failed, $ended ended after their result;" \
    "at most $longest s from the result to the power-down"
[ "$passed" -eq "$boots" ]
