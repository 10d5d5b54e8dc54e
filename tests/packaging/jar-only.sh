#!/bin/bash
# A fresh JVM with only the release jar on its class path and nothing on
# java.library.path gets the exact identity from the library inside the jar,
# which it reads from the jar file directly (not through the class loader's
# URLs), also from a folder whose name its file URL must percent-encode;
# and it leaves nothing in the temporary directory.
#
# Usage: netns-fixture.sh jar-only.sh i386|amd64|arm64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
start_in_fixture
mkdir "$work/tmp" "$work/empty"

# load_from NAME JAR: the identity from JAR alone; the JVM's output is left
# in $output. Not run in a subshell, which would lose the failures counted.
load_from() {
    local name=$1 jar=$2
    output=$(check "$arch" "$jar" -Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty" \
        -Xlog:class+load=info:file="$work/classes.log" -- identity) \
        || fail "$name: the JVM did not load the library from the jar:"$'\n'"$output"
    expect_record "$name" "$output"
    # The class loader's route to a resource opens it as a jar: URL.
    ! grep -q 'sun\.net\.www\.protocol\.jar\.JarURLConnection ' "$work/classes.log" \
        || fail "$name: the library was read through the class loader's URLs, not from $jar"
    expect_empty_dir "$name" "$work/tmp"
}

load_from "jar only" "$HWID_RELEASE_JAR"
mapped=$(mapped_libraries "$output")
[[ "$mapped" =~ ^$work/tmp/hwid-[^/]+/libhwid\.so\ \(deleted\)$ ]] \
    || fail "wanted one library extracted to $work/tmp/hwid-*/ and deleted, mapped were:"$'\n'"$mapped"

# In the class's file URL a blank, "%" and "#" are escaped: "%41" must come
# back as itself, not as "A".
odd="$work/jar dir %41+#"
mkdir "$odd"
cp "$HWID_RELEASE_JAR" "$odd/"
load_from "jar in '$odd'" "$odd/$(basename "$HWID_RELEASE_JAR")"
finish
