#!/bin/bash
# A fresh JVM with only the release jar on its class path and nothing on
# java.library.path gets the exact identity from the library inside the jar,
# and leaves nothing in the temporary directory.
#
# Usage: fixture.sh jar-only.sh i386|amd64|arm64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
start_in_fixture
mkdir "$work/tmp" "$work/empty"

output=$(check "$arch" "$HWID_RELEASE_JAR" -Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty" \
    -- identity) || fail "the JVM did not load the library from the jar:"$'\n'"$output"
expect_record "jar only" "$output"
mapped=$(mapped_libraries "$output")
[[ "$mapped" =~ ^$work/tmp/hwid-[^/]+/libhwid\.so\ \(deleted\)$ ]] \
    || fail "wanted one library extracted to $work/tmp/hwid-*/ and deleted, mapped were:"$'\n'"$mapped"
expect_empty_dir "jar only" "$work/tmp"
finish
