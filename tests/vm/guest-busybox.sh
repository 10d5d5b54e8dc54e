# The checks of one build in a guest of a foreign kernel, whose script is
# busybox sh (tests/vm/guest-i386.sh, tests/vm/guest-arm64.sh): sourced
# before that script proves its guest's own conditions, so POSIX sh only.
#
# fail MESSAGE: a setting-up step failed; the guest's verdict is 1.
#
# hwid_vm_check_build BUILD_DIR: lays out the disks and interfaces
# (tests/vm/guest-layout.sh), then runs the build's drive test and unit
# tests and getCryptedHid in the JVM of that build's architecture: from
# java.library.path and from the build's single-arch jar alone, as root and
# as nobody; then the machine identity's checks (tests/vm/guest-identity.sh).
# Setting up stops at the first failure; run() records a failing test and
# goes on with the next. Returns 0 when every test passed.
fail() {
    echo "guest: $*"
    exit 1
}

hwid_vm_check_build() {
    local build=$1 source_dir status for_others copied_classpath no_library
    local record_hex unprivileged_hex check mode
    source_dir=$(cd "$(dirname "$0")/../.." && pwd)
    . "$build/tests/vm/guest-build.env"
    . "$source_dir/tests/vm/guest-layout.sh"
    . "$source_dir/tests/lib/hex.sh"
    hwid_vm_lay_out "$tun_device" || return 1
    export GTEST_COLOR=no

    # nobody runs copies in the guest's own /tmp: the checkout and its build
    # trees may lie where nobody cannot enter (a root user's home).
    . "$source_dir/tests/lib/copy-for-others.sh"
    for_others=$(mktemp -d)
    hwid_copy_for_others "$for_others" "$source_dir/tests/lib" \
        "$drive_test" "$library_dir" "$platform_jar" $(printf '%s' "$classpath" | tr ':' ' ')
    copied_classpath=$(printf '%s' "$classpath" | sed "s|^|$for_others|; s|:|:$for_others|g")

    status=0
    hwid_vm_run "$drive_test" --gtest_filter='Root*' || status=1
    hwid_vm_run hwid_vm_unprivileged env LD_LIBRARY_PATH="$for_others$library_dir" \
        "$for_others$drive_test" --gtest_filter='Unprivileged*' || status=1
    hwid_vm_run "$unit_tests" || status=1

    # The jar alone: java.library.path holds no libhwid.so, so the loader can
    # only take the one inside the jar, which it extracts.
    no_library=$(mktemp -d)
    chmod 755 "$no_library"
    record_hex=$(hwid_hex "$HWID_VM_EXPECTED_RECORD")
    unprivileged_hex=$(hwid_hex "$HWID_VM_EXPECTED_UNPRIVILEGED_RECORD")
    check="$source_dir/tests/lib/jvm-check.sh"
    for mode in identity threads; do
        hwid_vm_run env HWID_EXPECTED_RECORD_HEX="$record_hex" \
            sh "$check" "$java_home" "$library_dir" "$classpath" "$scramble_key" "$mode" || status=1
        hwid_vm_run env HWID_EXPECTED_RECORD_HEX="$record_hex" \
            sh "$check" "$java_home" "$no_library" "$platform_jar:$identity_check_jar" \
            "$scramble_key" "$mode" || status=1
    done
    hwid_vm_run hwid_vm_unprivileged env HWID_EXPECTED_RECORD_HEX="$unprivileged_hex" \
        sh "$for_others$check" "$java_home" "$for_others$library_dir" "$copied_classpath" \
        "$scramble_key" identity || status=1
    hwid_vm_run hwid_vm_unprivileged env HWID_EXPECTED_RECORD_HEX="$unprivileged_hex" \
        sh "$for_others$check" "$java_home" "$no_library" \
        "$for_others$platform_jar:$for_others$identity_check_jar" "$scramble_key" identity || status=1
    . "$source_dir/tests/vm/guest-identity.sh"
    hwid_vm_run hwid_vm_check_machine_identity "$source_dir" "$tun_device" || status=1
    return $status
}

# busybox's setpriv cannot change the user; its su can, keeping the
# environment (-p) and the argument list.
hwid_vm_unprivileged() {
    su -p -s /hwid-vm/bin/sh -c 'exec "$@"' nobody -- unprivileged "$@"
}

# hwid_vm_run COMMAND...: runs one test between a header and its time;
# fails when it did.
hwid_vm_run() {
    local started result=0
    started=$(date +%s)
    echo "== $*"
    "$@" || { result=$?; echo "FAILED ($result): $*"; }
    echo "-- $(( $(date +%s) - started )) s"
    return $result
}
