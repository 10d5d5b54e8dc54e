#!/bin/bash
# What extraction does on disk, seen through strace: one new directory with a
# random name and mode 0700, the library created in it exclusively (O_EXCL),
# made 0700 before it is opened again to be written (appending, never
# truncating), and both removed once loaded.
#
# Usage: private-directory.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
hwid_require_command strace "Debian package strace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/empty"
output=$(strace -f -qq -o "$work/trace" -e trace=mkdir,mkdirat,open,openat,chmod,fchmodat,unlink,unlinkat,rmdir \
    "$(java_home "$arch")/bin/java" -Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty" \
    -Dhwid.key="$HWID_KEY" -cp "$HWID_RELEASE_JAR:$HWID_LOADER_CHECK_JAR" LoaderCheck identity 2>&1) \
    || fail "the JVM did not load the library from the jar:"$'\n'"$output"

calls=$(grep -F "$work/tmp/" "$work/trace" | sed 's/^[0-9]* *//')
directory=$(sed -n "s|^mkdir(\"\\($work/tmp/hwid-[0-9]*\\)\", 0700) = 0\$|\\1|p" <<<"$calls")
if [ -z "$directory" ] || [ "$(wc -l <<<"$directory")" -ne 1 ]; then
    fail "wanted one mkdir of $work/tmp/hwid-<random> with mode 0700; the calls were:"$'\n'"$calls"
else
    # The library's calls in order, each reduced to its kind.
    steps=$(grep -F "\"$directory/libhwid.so\"" <<<"$calls" | sed -E \
        -e 's/^open(at)?\((AT_FDCWD, )?"[^"]*", O_RDWR\|O_CREAT\|O_EXCL(\|O_LARGEFILE)?, 0[0-7]*\) = [0-9]+$/create/' \
        -e 's/^(chmod|fchmodat)\((AT_FDCWD, )?"[^"]*", 0700\) = 0$/chmod 0700/' \
        -e 's/^open(at)?\((AT_FDCWD, )?"[^"]*", O_WRONLY\|O_CREAT\|O_APPEND(\|O_LARGEFILE)?, 0[0-7]*\) = [0-9]+$/append/' \
        -e 's/^open(at)?\((AT_FDCWD, )?"[^"]*", O_RDONLY(\|O_LARGEFILE)?(\|O_CLOEXEC)?\) = [0-9]+$/read/' \
        -e 's/^unlink(at)?\((AT_FDCWD, )?"[^"]*"(, 0)?\) = 0$/unlink/' | tr '\n' ' ')
    # The reads: the comparison with the jar's copy, then the JDK's and the dynamic loader's.
    [[ "$steps" =~ ^"create chmod 0700 append "("read ")+"unlink "$ ]] \
        || fail "wanted the library created exclusively, made 0700, written, read and deleted; got: $steps;" \
            "the calls were:"$'\n'"$calls"
    grep -qE "^(rmdir\(\"$directory\"\)|unlinkat\(AT_FDCWD, \"$directory\", AT_REMOVEDIR\)) = 0$" <<<"$calls" \
        || fail "the directory was not removed:"$'\n'"$calls"
fi
expect_empty_dir "private directory" "$work/tmp"
finish
