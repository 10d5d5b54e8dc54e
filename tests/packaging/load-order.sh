#!/bin/bash
# The loader's order: the file named by org.hwid.hid.library.path comes
# before java.library.path, which comes before the library inside the jar;
# naming org.hwid.hid.tmpdir chooses the jar's copy. Entries of
# java.library.path that name the working directory (empty or relative, also
# as they come from LD_LIBRARY_PATH) are skipped: a JVM started in a
# directory holding a libhwid.so of someone else's loads the jar's copy.
# The release jar is on the class path in every case, so a way that is
# skipped by mistake shows in which file the JVM mapped.
#
# Usage: netns-fixture.sh load-order.sh i386|amd64|arm64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
start_in_fixture
mkdir "$work/explicit" "$work/tmp"
cp "$(library "$arch")" "$work/explicit/libhwid-copy.so"
library_dir=$(build_dir "$arch")/native

# A directory that is not the user's, with a library where the empty and the
# relative entries below would find it.
planted=$work/planted
mkdir -p "$planted/lib"
cp "$(library "$arch")" "$planted/libhwid.so"
cp "$(library "$arch")" "$planted/lib/libhwid.so"
extracted="$work/tmp/hwid-*/libhwid.so (deleted)"

# name | working directory | environment | Java options | the file that must be mapped (a pattern; !pattern: must not be)
cases=(
    "explicit file|$work||-Dorg.hwid.hid.library.path=$work/explicit/libhwid-copy.so -Djava.library.path=$library_dir|$work/explicit/libhwid-copy.so"
    "explicit file, relative|$work||-Dorg.hwid.hid.library.path=explicit/libhwid-copy.so -Djava.library.path=$library_dir|$work/explicit/libhwid-copy.so"
    "java.library.path|$work||-Djava.library.path=$library_dir|$(library "$arch")"
    "org.hwid.hid.tmpdir before java.library.path|$work||-Dorg.hwid.hid.tmpdir=$work/tmp -Djava.library.path=$library_dir|$extracted"
    "an empty entry of java.library.path|$planted||-Djava.library.path=:$work/empty|$extracted"
    "a relative entry of java.library.path|$planted||-Djava.library.path=lib|$extracted"
    "a relative entry with a dot|$planted||-Djava.library.path=./lib:$work/empty|$extracted"
    "LD_LIBRARY_PATH set and empty|$planted|LD_LIBRARY_PATH=||!$planted/*"
    "LD_LIBRARY_PATH relative|$planted|LD_LIBRARY_PATH=lib||!$planted/*"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name directory environment options wanted <<<"$entry"
    # shellcheck disable=SC2086 # the options are split on purpose
    output=$(cd "$directory" && if [ -n "$environment" ]; then export "${environment?}"; fi \
        && check "$arch" "$HWID_RELEASE_JAR" -Djava.io.tmpdir="$work/tmp" $options -- identity) \
        || fail "$name: the JVM did not load the library:"$'\n'"$output"
    expect_record "$name" "$output"
    mapped=$(mapped_libraries "$output")
    # shellcheck disable=SC2053 # wanted may be a pattern
    if [[ $wanted == !* ]]; then
        [[ -n "$mapped" && "$mapped" != ${wanted#!} ]] || fail "$name: wanted anything but ${wanted#!} mapped, got:"$'\n'"$mapped"
    else
        [[ "$mapped" == $wanted ]] || fail "$name: wanted $wanted mapped, got:"$'\n'"$mapped"
    fi
done
expect_empty_dir "nothing extracted" "$work/tmp"
finish
