#!/bin/bash
# Runs inside the test VM (started by tests/vm/run-vm.sh), in the host's
# root tree with a writable overlay, as root.
#
#   guest.sh STAGE BUILD_DIR
#
# Lays out the disks and interfaces (tests/vm/guest-layout.sh), then runs
# STAGE for the build in BUILD_DIR (x86_64 or i686):
#   probes  the drive test (root, then unprivileged), the probes' own tests and
#           `hwid probe` on the emulated hardware
#   jvm     getCryptedHid from the JVM of the build's architecture (root, then
#           unprivileged), then the machine identity's checks
#           (tests/vm/guest-identity.sh)
#   disguised  `hwid probe` on a guest that hides QEMU's usual names
# Setting up stops at the first failure; run() records a failing test and
# goes on with the next.
set -euo pipefail
stage=$1
build=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

. "$source_dir/tests/vm/guest-layout.sh"
. "$source_dir/tests/lib/hex.sh"
hwid_vm_lay_out ip tuntap add mode tun dev || exit 1
export GTEST_COLOR=no

hwid_vm_unprivileged() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
}

# nobody runs copies in the guest's own /tmp: the checkout and its build
# trees may lie where nobody cannot enter (a root user's home).
. "$source_dir/tests/lib/copy-for-others.sh"
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$source_dir/tests/lib"

status=0
run() {
    local started=$SECONDS
    echo "== $*"
    "$@" || { echo "FAILED ($?): $*"; status=1; }
    echo "-- $((SECONDS - started)) s"
}

# The build describes what the guest runs of it in guest-build.env
# (java_home, scramble_key, library_dir, classpath, drive_test, unit_tests).
. "$build/tests/vm/guest-build.env"
case "$stage" in
    probes)
        run "$drive_test" --gtest_filter='Root*'
        hwid_copy_for_others "$for_others" "$drive_test" "$library_dir"
        run hwid_vm_unprivileged env LD_LIBRARY_PATH="$for_others$library_dir" \
            "$for_others$drive_test" --gtest_filter='Unprivileged*'
        run "$unit_tests"
        run "$source_dir/tests/tool/probe-vm.sh" "$build/tools/hwid" "$library_dir"
        ;;
    jvm)
        for mode in identity threads; do
            run env HWID_EXPECTED_RECORD_HEX="$(hwid_hex "$HWID_VM_EXPECTED_RECORD")" \
                "$source_dir/tests/lib/jvm-check.sh" "$java_home" "$library_dir" "$classpath" \
                "$scramble_key" "$mode"
        done
        IFS=: read -ra jars <<<"$classpath"
        hwid_copy_for_others "$for_others" "$library_dir" "${jars[@]}"
        copied_classpath=$(printf "$for_others%s:" "${jars[@]}")
        run hwid_vm_unprivileged env HWID_EXPECTED_RECORD_HEX="$(hwid_hex "$HWID_VM_EXPECTED_UNPRIVILEGED_RECORD")" \
            "$for_others$source_dir/tests/lib/jvm-check.sh" "$java_home" "$for_others$library_dir" \
            "${copied_classpath%:}" "$scramble_key" identity
        . "$source_dir/tests/vm/guest-identity.sh"
        run hwid_vm_check_machine_identity "$source_dir" ip tuntap add mode tun dev
        ;;
    disguised)
        run "$source_dir/tests/tool/probe-disguised-vm.sh" "$build/tools/hwid"
        ;;
    *)
        echo "guest: unknown stage $stage"
        exit 2
        ;;
esac
exit $status
