#!/bin/sh
# Runs inside the 32-bit test VM (tests/vm/run-vm.sh i386): Debian's 686
# kernel on a processor without SSE2, in the host's root tree with a
# writable overlay, as root. The host's amd64 programs (bash, iproute2, the
# host's busybox) do not run on this kernel, so this is busybox sh, and it
# runs busybox applets and i386 programs only.
#
#   guest-i386.sh I686_BUILD_DIR
#
# First proves the guest's conditions (a 32-bit x86 kernel, no sse2 in
# /proc/cpuinfo, an SSE2 instruction dies of SIGILL), then lays out the
# disks and interfaces (tests/vm/guest-layout.sh) and runs the i686 build's
# drive test and unit tests and getCryptedHid in the i386 JVM: from
# java.library.path and from the jar alone, as root and as nobody.
# Setting up stops at the first failure; run() records a failing test and
# goes on with the next.
set -eu
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$build/tests/vm/guest-build.env"

fail() {
    echo "guest: $*"
    exit 1
}

machine=$(uname -m)
case "$machine" in
    i[3-6]86) echo "guest: uname -m: $machine" ;;
    *) fail "uname -m is $machine, not a 32-bit x86 machine" ;;
esac
flags=$(grep -m 1 '^flags' /proc/cpuinfo) || fail "/proc/cpuinfo has no flags line"
echo "guest: $flags"
case " ${flags#*:} " in
    *" sse2 "*) fail "the processor has sse2" ;;
esac
# The program exits 0 where SSE2 exists (run-vm.sh sees it do so on the
# host); the shell reports death by SIGILL (4) as 128 + 4.
trap_status=0
"$sse2_trap" 2>/dev/null || trap_status=$?
[ "$trap_status" -eq 132 ] || fail "$sse2_trap ended with status $trap_status, not of SIGILL (132)"
echo "guest: an SSE2 instruction dies of SIGILL"

. "$source_dir/tests/vm/guest-layout.sh"
hwid_vm_lay_out "$tun_device" || exit 1
export GTEST_COLOR=no

hex() {
    printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F
}

# busybox's setpriv cannot change the user; its su can, keeping the
# environment (-p) and the argument list.
unprivileged() {
    su -p -s /hwid-vm/bin/sh -c 'exec "$@"' nobody -- unprivileged "$@"
}

# nobody runs copies in the guest's own /tmp: the checkout and its build
# trees may lie where nobody cannot enter (a root user's home).
. "$source_dir/tests/lib/copy-for-others.sh"
for_others=$(mktemp -d)
hwid_copy_for_others "$for_others" "$source_dir/tests/jvm" "$source_dir/tests/lib" \
    "$drive_test" "$library_dir" "$platform_jar" $(printf '%s' "$classpath" | tr ':' ' ')
copied_classpath=$(printf '%s' "$classpath" | sed "s|^|$for_others|; s|:|:$for_others|g")

status=0
run() {
    local started
    started=$(date +%s)
    echo "== $*"
    "$@" || { echo "FAILED ($?): $*"; status=1; }
    echo "-- $(( $(date +%s) - started )) s"
}

run "$drive_test" --gtest_filter='Root*'
run unprivileged env LD_LIBRARY_PATH="$for_others$library_dir" \
    "$for_others$drive_test" --gtest_filter='Unprivileged*'
run "$unit_tests"

# The jar alone: java.library.path holds no libhwid.so, so the loader can
# only take the one inside the jar, which it extracts.
no_library=$(mktemp -d)
chmod 755 "$no_library"
record_hex=$(hex "$HWID_VM_EXPECTED_RECORD")
unprivileged_hex=$(hex "$HWID_VM_EXPECTED_UNPRIVILEGED_RECORD")
check="$source_dir/tests/jvm/run-check.sh"
for mode in identity threads; do
    run env HWID_EXPECTED_RECORD_HEX="$record_hex" \
        sh "$check" "$java_home" "$library_dir" "$classpath" "$scramble_key" "$mode"
    run env HWID_EXPECTED_RECORD_HEX="$record_hex" \
        sh "$check" "$java_home" "$no_library" "$platform_jar:$identity_check_jar" "$scramble_key" "$mode"
done
run unprivileged env HWID_EXPECTED_RECORD_HEX="$unprivileged_hex" \
    sh "$for_others$check" "$java_home" "$for_others$library_dir" "$copied_classpath" \
    "$scramble_key" identity
run unprivileged env HWID_EXPECTED_RECORD_HEX="$unprivileged_hex" \
    sh "$for_others$check" "$java_home" "$no_library" \
    "$for_others$platform_jar:$for_others$identity_check_jar" "$scramble_key" identity
exit $status
