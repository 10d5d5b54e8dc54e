# shellcheck shell=bash
# Shared helpers of the packaging tier (source this file). The release
# build's ctest passes the products under test in the environment:
#   HWID_KEY, HWID_VERSION, HWID_SOURCE_DIR, HWID_RELEASE_JAR (both
#   libraries), HWID_LOADER_CHECK_JAR, HWID_I686_BUILD_DIR, HWID_X86_64_BUILD_DIR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lib/require.sh"

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every test of this tier runs in the namespace fixture, whose expected
# record it checks against; $work is its scratch directory, removed on exit.
start_in_fixture() {
    [ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# Exits with the verdict of the checks made so far.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# java_home i386|amd64
java_home() {
    echo "/usr/lib/jvm/java-17-openjdk-$1"
}

# build_dir i386|amd64: the build of the library for that JVM.
build_dir() {
    case "$1" in
        i386) echo "$HWID_I686_BUILD_DIR" ;;
        amd64) echo "$HWID_X86_64_BUILD_DIR" ;;
    esac
}

# library i386|amd64: the library file that build made (symbolic links resolved).
library() {
    readlink -f "$(build_dir "$1")/native/libhwid.so"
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

# expect_contains NAME TEXT WANTED...: each WANTED must appear in TEXT.
expect_contains() {
    local name=$1 text=$2
    shift 2
    local wanted
    for wanted in "$@"; do
        grep -qF -- "$wanted" <<<"$text" || fail "$name: output lacks '$wanted'; it was:"$'\n'"$text"
    done
}

# expect_record NAME OUTPUT: the output shows exactly the fixture's record.
expect_record() {
    local records
    records=$(grep '^record: ' <<<"$2" || true)
    [ "$records" = "record: $HWID_EXPECTED_RECORD" ] \
        || fail "$1: wanted 'record: $HWID_EXPECTED_RECORD'; the output was:"$'\n'"$2"
}

# mapped_libraries OUTPUT: the library files the JVM had mapped, one a line.
mapped_libraries() {
    sed -n 's/^library: //p' <<<"$1"
}

# expect_empty_dir NAME DIR: nothing was left behind in DIR.
expect_empty_dir() {
    local left
    left=$(find "$2" -mindepth 1 2>/dev/null || true)
    [ -z "$left" ] || fail "$1: left behind in $2:"$'\n'"$left"
}

hwid_require_file "$(java_home i386)/bin/java" "Debian package openjdk-17-jdk-headless:i386"
hwid_require_file "$(java_home amd64)/bin/java" "Debian package openjdk-17-jdk-headless"
