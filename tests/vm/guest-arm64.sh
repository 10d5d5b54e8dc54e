#!/bin/sh
# Runs inside the arm64 test VM (tests/vm/run-vm.sh arm64): Debian's arm64
# kernel on qemu's virt machine, in the host's root tree with a writable
# overlay, as root. Of the host's programs only the arm64 ones run here (the
# arm64 JDK and libc that multiarch installed beside the amd64 ones), so
# this is busybox sh, and it runs busybox applets and aarch64 programs only.
#
#   guest-arm64.sh AARCH64_BUILD_DIR
#
# First proves that the kernel is a 64-bit ARM one and that the build's
# library is of that machine, then runs the aarch64 build's checks
# (tests/vm/guest-busybox.sh).
set -eu
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$build/tests/vm/guest-build.env"
. "$source_dir/tests/vm/guest-busybox.sh"

machine=$(uname -m)
[ "$machine" = aarch64 ] || fail "uname -m is $machine, not aarch64"
echo "guest: uname -m: $machine"
# e_machine, the 16-bit little-endian field at offset 18 of the ELF header:
# 183 (0xb7) is EM_AARCH64.
elf_machine=$(od -An -j 18 -N 2 -tu2 "$library_dir/libhwid.so" | tr -d ' ')
[ "$elf_machine" = 183 ] || fail "$library_dir/libhwid.so has ELF machine $elf_machine, not EM_AARCH64 (183)"
echo "guest: $library_dir/libhwid.so is an aarch64 object"

hwid_vm_check_build "$build"
