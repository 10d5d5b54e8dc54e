#!/bin/bash
# The Apache License 2.0 wherever the release puts hwid: LICENSE at the root
# is its full text as Debian ships it; every jar (the release jar, each
# build's jar, the Maven sources and javadoc) holds it as META-INF/LICENSE,
# and the jars of classes name it in their manifest. The pom and the Debian
# copyright files are checked with their packages (maven-layout.sh, deb.sh).
#
# Usage: license.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
hwid_require_file /usr/share/common-licenses/Apache-2.0 "Debian package base-files"
hwid_require_command unzip "Debian package unzip"
cmp -s "$HWID_SOURCE_DIR/LICENSE" /usr/share/common-licenses/Apache-2.0 \
    || fail "LICENSE is not the text of /usr/share/common-licenses/Apache-2.0"

v=$HWID_VERSION
maven=$HWID_MAVEN_REPOSITORY/org/hwid/hwid/$v
jars=("$HWID_RELEASE_JAR" "$HWID_I686_BUILD_DIR/java/hwid-$v-linux-x86.jar"
      "$HWID_X86_64_BUILD_DIR/java/hwid-$v-linux-x86_64.jar"
      "$HWID_AARCH64_BUILD_DIR/java/hwid-$v-linux-aarch64.jar")
for jar in "${jars[@]}" "$maven/hwid-$v-sources.jar" "$maven/hwid-$v-javadoc.jar"; do
    [ -f "$jar" ] || hwid_unmet "no $jar: build it with cmake --build --preset release"
    cmp -s <(unzip -p "$jar" META-INF/LICENSE) "$HWID_SOURCE_DIR/LICENSE" \
        || fail "${jar##*/}: META-INF/LICENSE is not the license"
done
for jar in "${jars[@]}"; do
    unzip -p "$jar" META-INF/MANIFEST.MF | tr -d '\r' | grep -qx 'Bundle-License: Apache-2.0' \
        || fail "${jar##*/}: the manifest does not name Apache-2.0"
done
finish
