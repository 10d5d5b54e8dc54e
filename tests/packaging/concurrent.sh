#!/bin/bash
# Four JVMs (two 32-bit, two 64-bit) started at once, extracting into the
# same temporary directory, all load and answer, each from a file of its own,
# and nothing is left afterwards. Then, in each JVM, four class loaders of
# their own load HidUtil at the same moment: each gets its own copy and the
# same answer.
#
# Usage: netns-fixture.sh concurrent.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
start_in_fixture
mkdir "$work/tmp" "$work/empty"
options=(-Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty")

jvms=(i386 amd64 i386 amd64)
pids=()
for i in "${!jvms[@]}"; do
    check "${jvms[$i]}" "$HWID_RELEASE_JAR" "${options[@]}" -- identity >"$work/out.$i" &
    pids+=($!)
done
for i in "${!jvms[@]}"; do
    wait "${pids[$i]}" || fail "JVM $i (${jvms[$i]}) failed:"$'\n'"$(cat "$work/out.$i")"
    expect_record "JVM $i (${jvms[$i]})" "$(cat "$work/out.$i")"
done
extracted=$(sed -n 's/^library: //p' "$work"/out.* | sort -u | grep -c "^$work/tmp/hwid-.*/libhwid.so (deleted)$" || true)
[ "$extracted" -eq "${#jvms[@]}" ] \
    || fail "wanted ${#jvms[@]} distinct extracted files, got $extracted:"$'\n'"$(cat "$work"/out.*)"
expect_empty_dir "four JVMs" "$work/tmp"

for arch in i386 amd64; do
    output=$(check "$arch" "" "${options[@]}" -- classloaders 4 "$HWID_RELEASE_JAR") \
        || fail "$arch: four class loaders:"$'\n'"$output"
    expect_record "$arch, four class loaders" "$output"
    copies=$(mapped_libraries "$output" | grep -c "^$work/tmp/hwid-.*/libhwid.so (deleted)$" || true)
    [ "$copies" -eq 4 ] || fail "$arch: wanted 4 copies mapped, one per class loader, got:"$'\n'"$output"
    expect_empty_dir "$arch, four class loaders" "$work/tmp"
done
finish
