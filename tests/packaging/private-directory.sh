#!/bin/bash
# What extraction does on disk, seen through strace: one new directory with a
# random name and mode 0700, the library created in it exclusively
# (O_EXCL) with mode 0700, and both removed once loaded.
#
# Usage: private-directory.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
hwid_require_command strace "Debian package strace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/empty"
output=$(strace -f -qq -o "$work/trace" -e trace=mkdir,mkdirat,open,openat,unlink,unlinkat,rmdir \
    "$(java_home "$arch")/bin/java" -Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty" \
    -Dhwid.key="$HWID_KEY" -cp "$HWID_RELEASE_JAR:$HWID_LOADER_CHECK_JAR" LoaderCheck identity 2>&1) \
    || fail "the JVM did not load the library from the jar:"$'\n'"$output"

calls=$(grep -F "$work/tmp/" "$work/trace" | sed 's/^[0-9]* *//')
directory=$(sed -n "s|^mkdir(\"\\($work/tmp/hwid-[0-9]*\\)\", 0700) = 0\$|\\1|p" <<<"$calls")
if [ -z "$directory" ] || [ "$(wc -l <<<"$directory")" -ne 1 ]; then
    fail "wanted one mkdir of $work/tmp/hwid-<random> with mode 0700; the calls were:"$'\n'"$calls"
else
    grep -qE "^open(at)?\((AT_FDCWD, )?\"$directory/libhwid\.so\", O_WRONLY\|O_CREAT\|O_EXCL(\|O_LARGEFILE)?, 0700\) = [0-9]+$" \
        <<<"$calls" || fail "the library was not created exclusively with mode 0700:"$'\n'"$calls"
    ! grep -E "^open(at)?\(.*\"$directory/libhwid\.so\", [^,]*O_TRUNC" <<<"$calls" \
        || fail "the library was opened again for writing"
    grep -qE "^unlink(at)?\((AT_FDCWD, )?\"$directory/libhwid\.so\"(, 0)?\) = 0$" <<<"$calls" \
        || fail "the library was not deleted:"$'\n'"$calls"
    grep -qE "^(rmdir\(\"$directory\"\)|unlinkat\(AT_FDCWD, \"$directory\", AT_REMOVEDIR\)) = 0$" <<<"$calls" \
        || fail "the directory was not removed:"$'\n'"$calls"
fi
expect_empty_dir "private directory" "$work/tmp"
finish
