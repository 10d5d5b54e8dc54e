#!/bin/bash
# A Maven project of ours (tests/packaging/maven) that depends on
# org.hwid:hwid, built offline by Debian's Maven with Debian's plugins
# (/usr/share/maven-repo, which has no checksums) and the release's
# repository (whose checksums must hold), into a fresh local repository; then
# run with exec:exec on the 32- and 64-bit JVMs, where the identity it gets
# decodes to the fixture's record. A repository whose checksum is wrong must
# fail the build.
#
# Usage: netns-fixture.sh maven.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
start_in_fixture
hwid_require_command mvn "Debian package maven"
hwid_require_file /usr/share/maven-repo/org/codehaus/mojo/exec-maven-plugin "Debian package libexec-maven-plugin-java"
[ -f "$HWID_MAVEN_REPOSITORY/org/hwid/hwid/$HWID_VERSION/hwid-$HWID_VERSION.pom" ] \
    || hwid_unmet "no Maven repository in $HWID_MAVEN_REPOSITORY: build it with cmake --build --preset release"
v=$HWID_VERSION

# settings FILE REPOSITORY LOCAL: Maven settings with REPOSITORY (checksums
# enforced) and Debian's repository (none to check) for artifacts and
# plugins, and LOCAL as the local repository: Debian's belongs to dpkg.
settings() {
    local repositories="" kind
    for kind in repository pluginRepository; do
        repositories+="
        <${kind%y}ies>
          <$kind><id>hwid</id><url>file://$2</url>
            <releases><checksumPolicy>fail</checksumPolicy></releases>
            <snapshots><enabled>false</enabled></snapshots></$kind>
          <$kind><id>debian</id><url>file:///usr/share/maven-repo</url>
            <releases><checksumPolicy>ignore</checksumPolicy></releases>
            <snapshots><enabled>false</enabled></snapshots></$kind>
        </${kind%y}ies>"
    done
    cat >"$1" <<EOF
<settings>
  <localRepository>$3</localRepository>
  <offline>true</offline>
  <profiles>
    <profile>
      <id>offline</id>$repositories
    </profile>
  </profiles>
  <activeProfiles><activeProfile>offline</activeProfile></activeProfiles>
</settings>
EOF
}

# mvn_offline SETTINGS ARG...: Maven offline, file:// repositories allowed,
# in the project's copy, with nothing of this user's Maven configuration.
# Debian's Maven writes colour resets even in batch mode: they are dropped.
mvn_offline() {
    local file=$1
    shift
    (cd "$work/project" && HOME=$work JAVA_HOME=$(java_home amd64) MAVEN_OPTS="" mvn -B -q -o -s "$file" \
        -Daether.offline.protocols=file -Dhwid.version="$v" -Dhwid.key="$HWID_KEY" "$@" 2>&1) \
        | sed 's/\x1b\[[0-9;]*m//g'
}

cp -r "$HWID_SOURCE_DIR/tests/packaging/maven" "$work/project"
settings "$work/settings.xml" "$HWID_MAVEN_REPOSITORY" "$work/local"
if output=$(mvn_offline "$work/settings.xml" package); then
    [ -f "$work/project/target/identity-check-1.jar" ] || fail "mvn package made no target/identity-check-1.jar"
    resolved=$work/local/org/hwid/hwid/$v/hwid-$v.jar
    cmp -s "$resolved" "$HWID_RELEASE_JAR" || fail "the local repository's hwid-$v.jar is not the release jar"
    for arch in i386 amd64; do
        case "$arch" in i386) bits=32 ;; amd64) bits=64 ;; esac
        output=$(mvn_offline "$work/settings.xml" -Djvm="$(java_home "$arch")" exec:exec) \
            || fail "$arch: exec:exec failed:"$'\n'"$output"
        expect_record "$arch, exec:exec" "$output"
        expect_contains "$arch, exec:exec" "$output" "bits: $bits" "jar: $resolved"
    done
else
    fail "mvn package failed:"$'\n'"$output"
fi

# The same build from a copy of the repository whose jar checksum lies.
cp -r "$HWID_MAVEN_REPOSITORY" "$work/tampered"
echo 0000000000000000000000000000000000000000 >"$work/tampered/org/hwid/hwid/$v/hwid-$v.jar.sha1"
settings "$work/tampered.xml" "$work/tampered" "$work/local-tampered"
rm -rf "$work/project/target"
if output=$(mvn_offline "$work/tampered.xml" package); then
    fail "mvn package accepted a jar whose .sha1 is wrong"
else
    expect_contains "wrong checksum" "$output" "Checksum validation failed"
fi
finish
