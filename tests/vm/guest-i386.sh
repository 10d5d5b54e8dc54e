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
# /proc/cpuinfo, an SSE2 instruction dies of SIGILL), then runs the i686
# build's checks (tests/vm/guest-busybox.sh).
set -eu
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$build/tests/vm/guest-build.env"
. "$source_dir/tests/vm/guest-busybox.sh"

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

hwid_vm_check_build "$build"
