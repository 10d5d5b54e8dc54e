#!/bin/sh
# Runs inside a light boot of a test VM (tests/vm/run-vm.sh reboot-GUEST,
# reorder-GUEST or clone-GUEST), as root, under busybox sh on every kernel:
# the machine identity alone, without a JVM.
#
#   guest-light.sh KIND BUILD_DIR REFERENCE_FILE
#
# KIND is reboot or reorder (the full guest's disks and NICs, perhaps on
# other controllers and in another order) or clone (the same machine id,
# other NICs and disks). Writes the machine id, waits for the disks and
# NICs, and requires `hwid show --machine-identity` to be the identity that
# the raw parts of that hardware compose to (tests/vm/guest-layout.sh). The
# clone then matches the full boot's identity in REFERENCE_FILE with
# `hwid match`: the machine id must be the one part in both. Prints
# "hwid-vm-identity: " and the identity, which run-vm.sh compares with the
# full boot's.
set -eu
kind=$1 build=$2 reference_file=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$build/tests/vm/guest-build.env"
. "$source_dir/tests/vm/guest-layout.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

case "$kind" in
    reboot | reorder) disks=$hwid_vm_disks addresses=$hwid_vm_nic_addresses parts=$hwid_vm_identity_parts ;;
    clone) disks=$hwid_vm_clone_disks addresses=$hwid_vm_clone_nic_addresses parts=$hwid_vm_clone_identity_parts ;;
    *) fail "unknown kind $kind (reboot, reorder or clone)" ;;
esac
hwid_vm_write_machine_id && hwid_vm_find_disks "$disks" && hwid_vm_wait_for_nics "$addresses" ||
    fail "the hardware is not all there"
echo "guest: interfaces:" $(for interface in /sys/class/net/*/address; do
                               name=${interface%/address} name=${name##*/}
                               printf '%s=%s ' "$name" "$(cat "$interface")"
                           done)
echo "guest: disks:" $(ls /sys/block)

# shellcheck disable=SC2086 # one word per part
expected=$("$expected_identity" "$hwid_vm_application_key" $parts) || fail "cannot compose the expected machine identity"
identity=$(HWID_APPLICATION_KEY=$hwid_vm_application_key "$hwid_tool" show --machine-identity) ||
    fail "hwid show --machine-identity exited $?"
if [ "$identity" != "$expected" ]; then
    "$hwid_tool" match --require all "$expected" "$identity" || true
    fail "the machine identity is $identity, not $expected"
fi
echo "guest: the machine identity holds exactly the expected parts"

if [ "$kind" = clone ]; then
    reference=$(cat "$reference_file")
    report=$("$hwid_tool" match --require any "$reference" "$identity") ||
        fail "the clone does not match the full boot's identity under --require any: $report"
    echo "$report"
    shared=$(printf '%s\n' "$report" | grep '  in both$') || fail "no part in both"
    case "$shared" in
        *"
"*) fail "more than one part in both: $shared" ;;
        "machine id "*) ;;
        *) fail "the one part in both is not the machine id: $shared" ;;
    esac
    printf '%s\n' "$report" | grep -qx 'machine id: 1 in both, 0 missing from B, 0 added in B' ||
        fail "the report does not count the machine id as shared"
    if "$hwid_tool" match --require two "$reference" "$identity" >/dev/null; then
        fail "the clone matches the full boot's identity under --require two"
    fi
    echo "guest: the clone shares the machine id alone with the full boot"
fi
echo "hwid-vm-identity: $identity"
