#!/bin/bash
# A signed jar's library is checked against the signature that HidUtil was
# loaded under. The release jar signed with jarsigner loads as before; the
# same jar with its library entry replaced (the signed digest no longer
# matches) and a signed classes-only jar with a library entry added after
# signing (an entry no signature covers) are both refused with the loader's
# line saying why, and the planted library (mark-library.c) is never loaded.
#
# Usage: fixture.sh signed-jar.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
start_in_fixture
hwid_require_command cc "Debian package gcc"
jdk_bin=$(java_home amd64)/bin
mkdir "$work/tmp" "$work/empty"

case "$arch" in
    i386) folder=linux-x86 ;;
    amd64) folder=linux-x86_64 ;;
esac
entry=org/hwid/hid/native/$folder/libhwid.so
mark=$work/loaded
mkdir -p "$work/planted/$(dirname "$entry")"
build_mark_library "$arch" "$mark" "$work/planted/$entry"

"$jdk_bin/keytool" -genkeypair -keystore "$work/keys.p12" -storetype PKCS12 -storepass hwid-test \
    -alias publisher -dname CN=publisher -keyalg EC -groupname secp256r1 -validity 2 >/dev/null 2>&1
# sign IN OUT: OUT is IN signed by the test's publisher.
sign() {
    "$jdk_bin/jarsigner" -keystore "$work/keys.p12" -storepass hwid-test -signedjar "$2" "$1" publisher \
        >"$work/jarsigner.log" 2>&1 || fail "jarsigner failed on $1:"$'\n'"$(cat "$work/jarsigner.log")"
}
sign "$HWID_RELEASE_JAR" "$work/signed.jar"
cp "$work/signed.jar" "$work/replaced.jar"
(cd "$work/planted" && "$jdk_bin/jar" uf "$work/replaced.jar" "$entry")
sign "$HWID_CLASSES_JAR" "$work/signed-classes.jar"
cp "$work/signed-classes.jar" "$work/added.jar"
(cd "$work/planted" && "$jdk_bin/jar" uf "$work/added.jar" "$entry")

refused="3. the library inside the jar: refused /$entry: "
hint="[hint: the jar was changed after it was signed; use the jar as its publisher signed it]"
# name | jar | "loads" or what the refusal says | what the cause must say
cases=(
    "signed jar|$work/signed.jar|loads|"
    "signed jar, library replaced|$work/replaced.jar|${refused}SHA-256 digest error for $entry $hint|cause: java.lang.SecurityException: SHA-256 digest error for $entry"
    "signed jar, library added after signing|$work/added.jar|${refused}$work/added.jar is signed, but /$entry is not signed by the signers of org.hwid.hid.HidUtil $hint|cause: java.lang.SecurityException: $work/added.jar is signed"
)
for case_entry in "${cases[@]}"; do
    IFS='|' read -r name jar wanted cause <<<"$case_entry"
    output=$(check "$arch" "$jar" -Djava.io.tmpdir="$work/tmp" -Djava.library.path="$work/empty" -- identity) \
        && status=0 || status=$?
    expect_load_outcome "$name" "$wanted" "$status" "$output" "$work/tmp" "$cause"
    [ ! -e "$mark" ] || fail "$name: the JVM loaded the library planted in the jar"
    rm -f "$mark"
done
expect_empty_dir "nothing extracted" "$work/tmp"
finish
