# shellcheck shell=bash
# Shared helpers of the packaging tier (source this file). The release
# build's ctest passes the products under test in the environment:
#   HWID_KEY, HWID_VERSION, HWID_SOURCE_DIR, HWID_RELEASE_JAR (the three
#   libraries), HWID_LOADER_CHECK_JAR, HWID_I686_BUILD_DIR, HWID_X86_64_BUILD_DIR,
#   HWID_AARCH64_BUILD_DIR, HWID_JDK_HOME_I386, HWID_JDK_HOME_AMD64,
#   HWID_JDK_HOME_ARM64 (the arm64 JDK, its java under qemu-aarch64),
#   HWID_DEB_DIR (the .deb packages), HWID_MAVEN_REPOSITORY
# The assertions (fail, finish, expect_contains) are tests/lib/assert.sh's.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"

# Every test of this tier runs in the namespace fixture, whose expected
# record it checks against; $work is its scratch directory, removed on exit.
start_in_fixture() {
    [ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# The Debian architectures of the release's libraries.
architectures=(i386 amd64 arm64)

# java_home i386|amd64|arm64
java_home() {
    case "$1" in
        i386) echo "$HWID_JDK_HOME_I386" ;;
        amd64) echo "$HWID_JDK_HOME_AMD64" ;;
        arm64) echo "$HWID_JDK_HOME_ARM64" ;;
    esac
}

# build_dir i386|amd64|arm64: the build of the library for that JVM.
build_dir() {
    case "$1" in
        i386) echo "$HWID_I686_BUILD_DIR" ;;
        amd64) echo "$HWID_X86_64_BUILD_DIR" ;;
        arm64) echo "$HWID_AARCH64_BUILD_DIR" ;;
    esac
}

# library i386|amd64|arm64: the library file that build made (symbolic links resolved).
library() {
    readlink -f "$(build_dir "$1")/native/libhwid.so"
}

# triplet i386|amd64|arm64: Debian's multiarch folder name.
triplet() {
    case "$1" in
        i386) echo i386-linux-gnu ;;
        amd64) echo x86_64-linux-gnu ;;
        arm64) echo aarch64-linux-gnu ;;
    esac
}

# deb_packages: the binary packages of packaging/debian/control, one on each line.
deb_packages() {
    sed -n 's/^Package: *//p' "$HWID_SOURCE_DIR/packaging/debian/control"
}

# debs: every .deb the release built, for each architecture its packages
# declare (each of $architectures for "any"), one path on each line.
debs() {
    local package arch
    for package in $(deb_packages); do
        arch=$(sed -n "/^Package: $package\$/,/^\$/s/^Architecture: *//p" "$HWID_SOURCE_DIR/packaging/debian/control")
        if [ "$arch" = all ]; then
            echo "$HWID_DEB_DIR/${package}_${HWID_VERSION}_all.deb"
        else
            for arch in "${architectures[@]}"; do
                echo "$HWID_DEB_DIR/${package}_${HWID_VERSION}_$arch.deb"
            done
        fi
    done
}

# require_debs: skips unless every package was built.
require_debs() {
    local deb list
    list=$(debs)
    [ -n "$list" ] || { echo "FAIL: packaging/debian/control names no package" >&2; exit 1; }
    for deb in $list; do
        [ -f "$deb" ] || hwid_unmet "no $deb: build it with cmake --build --preset release"
    done
}

# make_root DIR: a throwaway root with a copy of this machine's package
# database, and what the maintainer scripts and triggers need to run there.
make_root() {
    hwid_require_root "installs packages with dpkg into a throwaway root"
    hwid_require_file /bin/busybox "Debian package busybox-static (the throwaway root's /bin/sh)"
    mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates" "$1/bin" "$1/sbin" "$1/etc" "$1/tmp"
    cp /var/lib/dpkg/status /var/lib/dpkg/arch "$1/var/lib/dpkg/"
    cp /var/lib/dpkg/info/*.list "$1/var/lib/dpkg/info/"
    # The ldconfig trigger: libc-bin's interest, and its script that runs ldconfig.
    cp -r /var/lib/dpkg/triggers "$1/var/lib/dpkg/"
    cp /var/lib/dpkg/info/libc-bin.postinst "$1/var/lib/dpkg/info/"
    cp -r /etc/ld.so.conf /etc/ld.so.conf.d "$1/etc/"
    cp /bin/busybox "$1/bin/sh"
    cp /sbin/ldconfig "$1/sbin/ldconfig"
}

# install_debs ROOT: one dpkg -i into ROOT (made by make_root) of every
# package that can be installed at once: both architectures of the
# Multi-Arch: same ones, amd64 of the others; the log is ROOT/dpkg.log.
# --auto-deconfigure, as apt passes it: the new libraries break the old
# all-in-one hwid until the new hwid, later in the same run, replaces it.
install_debs() {
    local deb list wanted=()
    list=$(debs)
    for deb in $list; do
        if [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] \
            || [[ "$(dpkg-deb -f "$deb" Architecture)" =~ ^(amd64|all)$ ]]; then
            wanted+=("$deb")
        fi
    done
    dpkg --root="$1" --auto-deconfigure -i "${wanted[@]}" >"$1/dpkg.log" 2>&1
}

# check ARCH CLASSPATH [JAVA OPTION...] -- MODE [ARG...]: runs LoaderCheck in
# a fresh JVM of that architecture; prints its output, returns its status.
check() {
    local arch=$1 classpath=$2
    shift 2
    local options=()
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    # An empty entry would put the working directory on the class path.
    "$(java_home "$arch")/bin/java" -Dhwid.key="$HWID_KEY" "${options[@]}" \
        -cp "${classpath:+$classpath:}$HWID_LOADER_CHECK_JAR" LoaderCheck "$@" 2>&1
}

# expect_record NAME OUTPUT: the output shows exactly the fixture's record.
expect_record() {
    local records
    records=$(grep '^record: ' <<<"$2" || true)
    [ "$records" = "record: $HWID_EXPECTED_RECORD" ] \
        || fail "$1: wanted 'record: $HWID_EXPECTED_RECORD'; the output was:"$'\n'"$2"
}

# mapped_libraries OUTPUT: the library files the JVM had mapped, one on each line.
mapped_libraries() {
    sed -n 's/^library: //p' <<<"$1"
}

# build_mark_library i386|amd64 MARK OUT: builds mark-library.c for that
# JVM as OUT, a library that creates the file MARK when it is loaded.
build_mark_library() {
    local word_size
    case "$1" in
        i386) word_size=-m32 ;;
        amd64) word_size=-m64 ;;
    esac
    cc "$word_size" -shared -fPIC -Wall -Wextra -Werror -DMARK_FILE="\"$2\"" -o "$3" "$here/mark-library.c"
}

# start_with_two_users i386|amd64: the fixture of the tests where a victim
# runs the JVM while an attacker works against it. It makes two throwaway
# users, $victim and $attacker (uids $victim_uid, $attacker_uid), and a
# scratch directory $work that both may enter, since the checkout may sit
# where other users cannot: $work/empty, $work/bases, the jars
# $work/hwid.jar and $work/loader-check.jar, and $work/mark.so, which
# creates $mark (in a directory of the victim's) when it is loaded. On exit
# the attacker's process $attacker_runner, if one is set, is ended, what
# the test mounted below $work is unmounted, and the users and $work are
# removed.
start_with_two_users() {
    hwid_require_command useradd "Debian package passwd"
    hwid_require_command userdel "Debian package passwd"
    hwid_require_command runuser "Debian package util-linux"
    hwid_require_command cc "Debian package gcc"
    victim=hwidv$$
    attacker=hwida$$
    users=()
    attacker_runner=
    work=$(mktemp -d)
    trap remove_two_users EXIT
    local user
    for user in "$victim" "$attacker"; do
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
        users+=("$user")
    done
    victim_uid=$(id -u "$victim")
    attacker_uid=$(id -u "$attacker")

    chmod 0755 "$work"
    mkdir -m 0755 "$work/empty" "$work/bases"
    mkdir -m 0700 "$work/marks"
    chown "$victim" "$work/marks"
    mark=$work/marks/loaded
    cp "$HWID_RELEASE_JAR" "$work/hwid.jar"
    cp "$HWID_LOADER_CHECK_JAR" "$work/loader-check.jar"
    chmod 0644 "$work/hwid.jar" "$work/loader-check.jar"
    build_mark_library "$1" "$mark" "$work/mark.so"
    chmod 0755 "$work/mark.so"
}

# remove_two_users: start_with_two_users's cleanup.
remove_two_users() {
    if [ -n "$attacker_runner" ]; then
        kill "$attacker_runner" 2>/dev/null || true
        wait "$attacker_runner" 2>/dev/null || true
    fi
    # A mount whose program has ended (a FUSE file system) would stop the
    # removal; the deepest first.
    awk -v below="$work/" 'index($5, below) == 1 { print $5 }' /proc/self/mountinfo | sort -r \
        | while read -r mounted; do umount -l "$mounted" || true; done
    local user
    for user in "${users[@]}"; do
        userdel "$user" || echo "warning: could not remove the user $user" >&2
    done
    rm -rf "$work"
}

# expect_load_outcome NAME WANTED STATUS OUTPUT BASE [CAUSE]: judges a JVM
# run (its exit STATUS and OUTPUT) that extracts the jar's library under
# BASE. With WANTED "loads" it printed a record (the fixture's, when the
# test runs in it) and had mapped a private copy under BASE; otherwise it
# failed, saying WANTED and CAUSE.
expect_load_outcome() {
    local name=$1 wanted=$2 status=$3 output=$4 base=$5 cause=${6:-}
    if [ "$wanted" != loads ]; then
        if [ "$status" -eq 0 ]; then
            fail "$name: loaded, but should have refused:"$'\n'"$output"
        else
            expect_contains "$name" "$output" "$wanted" "$cause"
        fi
        return
    fi
    if [ "$status" -ne 0 ]; then
        fail "$name: did not load:"$'\n'"$output"
        return
    fi
    if [ -n "${HWID_EXPECTED_RECORD:-}" ]; then
        expect_record "$name" "$output"
    else
        grep -q '^record: ' <<<"$output" || fail "$name: no record:"$'\n'"$output"
    fi
    [[ "$(mapped_libraries "$output")" == "$base/hwid-"*"/libhwid.so (deleted)" ]] \
        || fail "$name: not loaded from a private directory under $base:"$'\n'"$output"
}

# expect_empty_dir NAME DIR: nothing was left behind in DIR.
expect_empty_dir() {
    local left
    left=$(find "$2" -mindepth 1 2>/dev/null || true)
    [ -z "$left" ] || fail "$1: left behind in $2:"$'\n'"$left"
}

hwid_require_file "$(java_home i386)/bin/java" "Debian package openjdk-17-jdk-headless:i386"
hwid_require_file "$(java_home amd64)/bin/java" "Debian package openjdk-17-jdk-headless"
hwid_require_file "$(java_home arm64)/bin/java" "Debian package openjdk-17-jdk-headless:arm64"
hwid_require_command qemu-aarch64 "Debian package qemu-user (the arm64 JVM)"
