#!/bin/bash
# Proves that check-elf.sh can fail: it must reject the unhardened library
# and name every fault built into it.
#
#   check-elf-rejects.sh UNHARDENED_LIBRARY VERSION_SCRIPT i686|x86_64
set -uo pipefail
here=$(dirname "$0")
library=$1 map=$2 arch=$3

output=$("$here/check-elf.sh" "$library" "$map" "$arch" 2>&1)
status=$?
echo "$output"
if [ "$status" -ne 1 ]; then
    echo "FAIL: check-elf.sh exited $status on the unhardened library, want 1" >&2
    exit 1
fi

unnamed=0
while IFS= read -r expected; do
    if ! grep -Eq "^FAIL: .*$expected" <<<"$output"; then
        echo "FAIL: check-elf.sh did not report: $expected" >&2
        unnamed=$((unnamed + 1))
    fi
done <<'FAULTS'
NEEDED librt\.so\.1
GLIBC_2\.25 is newer than GLIBC_2\.17
exported but not published: unpublished_export
published but not exported: getMacList
GNU_STACK is executable
no GNU_RELRO
no BIND_NOW
RPATH is set to /opt/elsewhere
no stack protector
no fortified call
FAULTS
[ "$unnamed" -eq 0 ] || exit 1
echo "check-elf.sh rejected the unhardened library and named every fault"
