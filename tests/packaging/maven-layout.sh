#!/bin/bash
# The release's Maven repository, as a remote one serves org.hwid:hwid: the
# files of the version and the artifact's metadata, each with a .md5 and a
# .sha1 that hold its digest; nothing a local repository keeps for itself;
# the pom's coordinates, name, description (which names each platform whose
# library the jar holds) and license, with no parent and no dependencies; the jar is the release jar; the sources and the javadoc
# are those of HidUtil and HidRecord.
#
# Usage: maven-layout.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
v=$HWID_VERSION
artifact=$HWID_MAVEN_REPOSITORY/org/hwid/hwid
[ -d "$artifact/$v" ] || hwid_unmet "no $artifact/$v: build it with cmake --build --preset release"

# Every file of the repository, and only these.
wanted=""
for file in maven-metadata.xml "$v/hwid-$v.pom" "$v/hwid-$v.jar" "$v/hwid-$v-sources.jar" "$v/hwid-$v-javadoc.jar"; do
    wanted+="org/hwid/hwid/$file"$'\n'"org/hwid/hwid/$file.md5"$'\n'"org/hwid/hwid/$file.sha1"$'\n'
done
got=$(cd "$HWID_MAVEN_REPOSITORY" && find . ! -type d -printf '%P\n' | sort)
[ "$got" = "$(sort <<<"${wanted%$'\n'}")" ] || fail "the repository holds"$'\n'"$got"$'\n'"wanted"$'\n'"$wanted"
while read -r file; do
    [ "$(cat "$HWID_MAVEN_REPOSITORY/$file.md5")" = "$(md5sum <"$HWID_MAVEN_REPOSITORY/$file" | cut -d' ' -f1)" ] \
        || fail "$file.md5 does not hold the file's MD5"
    [ "$(cat "$HWID_MAVEN_REPOSITORY/$file.sha1")" = "$(sha1sum <"$HWID_MAVEN_REPOSITORY/$file" | cut -d' ' -f1)" ] \
        || fail "$file.sha1 does not hold the file's SHA-1"
done < <(grep -v '\.\(md5\|sha1\)$' <<<"$got")

pom=$(cat "$artifact/$v/hwid-$v.pom")
expect_contains "pom" "$pom" "<groupId>org.hwid</groupId>" "<artifactId>hwid</artifactId>" "<version>$v</version>" \
    "<packaging>jar</packaging>" "<name>hwid</name>" "<description>Machine identity for Java applications on Linux" \
    "<name>Apache License, Version 2.0</name>" "<url>https://www.apache.org/licenses/LICENSE-2.0.txt</url>"
for absent in "<parent>" "<dependencies>" "@"; do
    ! grep -qF "$absent" <<<"$pom" || fail "the pom holds '$absent'"
done
# The description names the platforms in words, as the jar's folders say them.
while read -r folder; do
    case "$folder" in
        linux-x86) words="32-bit x86" ;;
        linux-x86_64) words="x86_64" ;;
        linux-aarch64) words="aarch64" ;;
        *) fail "the jar holds a library for $folder, which this test does not know"; continue ;;
    esac
    grep -q "<description>.*$words.*</description>" <<<"$pom" \
        || fail "the pom's description does not say that the jar holds the $words library ($folder)"
done < <(unzip -Z1 "$artifact/$v/hwid-$v.jar" | sed -n 's|^org/hwid/hid/native/\([^/]*\)/libhwid\.so$|\1|p')
expect_contains "maven-metadata.xml" "$(cat "$artifact/maven-metadata.xml")" \
    "<release>$v</release>" "<version>$v</version>"

cmp -s "$artifact/$v/hwid-$v.jar" "$HWID_RELEASE_JAR" || fail "hwid-$v.jar is not the release jar"
sources=$(unzip -Z1 "$artifact/$v/hwid-$v-sources.jar")
javadoc=$(unzip -Z1 "$artifact/$v/hwid-$v-javadoc.jar")
for class in HidUtil HidRecord; do
    grep -qx "org/hwid/hid/$class.java" <<<"$sources" || fail "the sources jar lacks $class.java"
    grep -qx "org/hwid/hid/$class.html" <<<"$javadoc" || fail "the javadoc jar lacks $class.html"
done
! grep -q '\.class$' <<<"$sources" || fail "the sources jar holds classes"
grep -qx index.html <<<"$javadoc" || fail "the javadoc jar has no index.html"
finish
