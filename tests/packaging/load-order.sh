#!/bin/bash
# The loader's order: the file named by org.hwid.hid.library.path comes
# before java.library.path, which comes before the library inside the jar;
# a way that fails gives way to the next.
# The release jar is on the class path in every case, so a way that is
# skipped by mistake shows in which file the JVM mapped.
#
# Usage: fixture.sh load-order.sh i386|amd64|arm64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
start_in_fixture
mkdir "$work/explicit" "$work/tmp"
cp "$(library "$arch")" "$work/explicit/libhwid-copy.so"
library_dir=$(build_dir "$arch")/native

# name | working directory | Java options | the file that must be mapped (a pattern)
cases=(
    "explicit file|$work|-Dorg.hwid.hid.library.path=$work/explicit/libhwid-copy.so -Djava.library.path=$library_dir|$work/explicit/libhwid-copy.so"
    "explicit file, relative|$work|-Dorg.hwid.hid.library.path=explicit/libhwid-copy.so -Djava.library.path=$library_dir|$work/explicit/libhwid-copy.so"
    "java.library.path|$work|-Djava.library.path=$library_dir|$(library "$arch")"
    "missing explicit file, then the jar|$work|-Dorg.hwid.hid.library.path=$work/none.so -Djava.library.path=$work/explicit|$work/tmp/hwid-*/libhwid.so (deleted)"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name directory options wanted <<<"$entry"
    # shellcheck disable=SC2086 # the options are split on purpose
    output=$(cd "$directory" && check "$arch" "$HWID_RELEASE_JAR" -Djava.io.tmpdir="$work/tmp" $options \
        -- identity) || fail "$name: the JVM did not load the library:"$'\n'"$output"
    expect_record "$name" "$output"
    mapped=$(mapped_libraries "$output")
    # shellcheck disable=SC2053 # wanted may be a pattern
    [[ "$mapped" == $wanted ]] || fail "$name: wanted $wanted mapped, got:"$'\n'"$mapped"
done
expect_empty_dir "nothing extracted" "$work/tmp"
finish
