#!/bin/bash
# How the loader names this JVM's folder in the jar: every spelling of os.arch
# for 32- and 64-bit x86 and for 64-bit ARM loads the matching library (the
# arm64 JVM under qemu-aarch64); other systems and
# architectures, and an os.arch that contradicts sun.arch.data.model, fail
# with a message naming os.name and os.arch. os.name and os.arch are set on
# the command line, as a user could.
#
# Usage: netns-fixture.sh platforms.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
start_in_fixture
mkdir "$work/tmp" "$work/empty"
options=(-Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty")

# JVM | os.arch given: each must load the jar's library of that JVM.
loads=(
    "i386|x86" "i386|i386" "i386|i486" "i386|i586" "i386|i686" "i386|pentium" "i386|I686"
    "amd64|amd64" "amd64|x86_64" "arm64|aarch64" "arm64|arm64" "arm64|ARM64"
)
for entry in "${loads[@]}"; do
    IFS='|' read -r arch os_arch <<<"$entry"
    output=$(check "$arch" "$HWID_RELEASE_JAR" "${options[@]}" -Dos.arch="$os_arch" -- identity) \
        || fail "$arch JVM, os.arch=$os_arch: did not load:"$'\n'"$output"
    expect_record "$arch JVM, os.arch=$os_arch" "$output"
done

# JVM | property given | what the message must say
refusals=(
    "amd64|-Dos.arch=sparc|os.name=Linux, os.arch=sparc (the jar holds [linux-x86, linux-x86_64, linux-aarch64])"
    "amd64|-Dos.arch=riscv64|unsupported platform os.name=Linux, os.arch=riscv64"
    "arm64|-Dos.arch=arm|unsupported platform os.name=Linux, os.arch=arm "
    "i386|-Dos.arch=aarch64|os.arch=aarch64 is 64-bit but sun.arch.data.model=32 (os.name=Linux)"
    "amd64|-Dos.arch=|unsupported platform os.name=Linux, os.arch= "
    "amd64|-Dos.name=FreeBSD|unsupported platform os.name=FreeBSD, os.arch=amd64"
    "i386|-Dos.name=Mac OS X|unsupported platform os.name=Mac OS X, os.arch=i386"
    "i386|-Dos.arch=amd64|os.arch=amd64 is 64-bit but sun.arch.data.model=32 (os.name=Linux)"
    "amd64|-Dos.arch=i686|os.arch=i686 is 32-bit but sun.arch.data.model=64 (os.name=Linux)"
)
for entry in "${refusals[@]}"; do
    IFS='|' read -r arch property wanted <<<"$entry"
    name="$arch JVM, $property"
    if output=$(check "$arch" "$HWID_RELEASE_JAR" "${options[@]}" "$property" -- identity); then
        fail "$name: loaded, but should not have:"$'\n'"$output"
        continue
    fi
    expect_contains "$name" "$output" "error: hwid: cannot load native library libhwid.so (" \
        "  1. -Dorg.hwid.hid.library.path: not set" "  2. java.library.path: no libhwid.so in java.library.path" \
        "  3. the library inside the jar: unsupported platform" "$wanted"
done
expect_empty_dir "nothing extracted" "$work/tmp"
finish
