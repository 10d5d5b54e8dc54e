#!/bin/bash
# The README's install routes as typed, on a fresh Debian 12 machine: a
# fresh root (scripts/fresh-root.sh) whose clone holds the release's
# packages in build/release/packages, where the README has them. There, as
# root, every block of README.md marked "runnable: fresh-root" runs in page
# order with sh, from the checkout, a reader answering yes to apt-get; the
# packages the blocks name must then be installed, and the installed tool
# must run. Then only libhwid1 is left, of i386, amd64 and arm64, beside the
# JVM of each architecture: each JVM (arm64's under qemu-aarch64) must load
# the library by System.loadLibrary from its default java.library.path and
# get the exact identity in the network fixture, with the classes-only jar,
# which holds no library of its own.
#
# Usage: deb-fresh-root.sh           (here: makes the root and runs the rest in it)
#        deb-fresh-root.sh --inside  (in the root: the routes, then the JVMs)
#        deb-fresh-root.sh --jvms    (in the root, in the network fixture)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}

if [ -z "$mode" ]; then
    . "$here/lib.sh"
    hwid_require_root "bootstraps a fresh Debian root"
    require_debs
    hwid_require_file "$HWID_CLASSES_JAR" "the release build"
    # What the root gets besides the clone: the packages, and this working
    # tree's tests and README, which the clone of the last commit may lack.
    tests=build/fresh-root-tests
    exec "$HWID_SOURCE_DIR/scripts/fresh-root.sh" \
        --copy "$HWID_DEB_DIR" build/release/packages \
        --copy "$HWID_SOURCE_DIR/tests" "$tests" \
        --copy "$HWID_SOURCE_DIR/README.md" "$tests/README.md" \
        --copy "$HWID_CLASSES_JAR" "$tests/hwid-classes.jar" \
        --copy "$HWID_LOADER_CHECK_JAR" "$tests/loader-check.jar" \
        "$tests/packaging/deb-fresh-root.sh --inside"
fi

tests=$(cd "$here/.." && pwd)
v=$HWID_VERSION

if [ "$mode" = --jvms ]; then
    . "$here/lib.sh"
    start_in_fixture
    for arch in "${architectures[@]}"; do
        before=$failures
        if ! output=$(check "$arch" "$tests/hwid-classes.jar" -- identity); then
            fail "$arch: libhwid1 alone did not serve System.loadLibrary(\"hwid\"):"$'\n'"$output"
            continue
        fi
        expect_record "$arch, libhwid1 alone" "$output"
        [ "$(mapped_libraries "$output")" = "/usr/lib/$(triplet "$arch")/libhwid.so.$v" ] \
            || fail "$arch: not libhwid1's library mapped:"$'\n'"$output"
        [ "$failures" -gt "$before" ] || echo "ok: $arch: System.loadLibrary found libhwid1's library by itself"
    done
    finish
fi

[ "$mode" = --inside ] || { echo "usage: $0 [--inside|--jvms]" >&2; exit 2; }
. "$tests/lib/require.sh"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
export DEBIAN_FRONTEND=noninteractive
# The reader's "yes" to apt-get's question.
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90hwid-reader-answers-yes
log=$(mktemp)

# The install routes, in the order the page gives them.
blocks=$(awk -v mode=list -f "$tests/docs/blocks.awk" "$tests/README.md" | awk -F'\t' '$2 == "fresh-root" { print $1 }')
[ -n "$blocks" ] || { echo "FAIL: README.md marks no block \"runnable: fresh-root\"" >&2; exit 1; }
named=()
for name in $blocks; do
    dir=$(mktemp -d)
    awk -v mode=extract -v name="$name" -v dir="$dir" -f "$tests/docs/blocks.awk" "$tests/README.md"
    start=$SECONDS
    if sh -e "$dir/block" >"$log" 2>&1; then
        echo "ok: README.md's block $name ran as typed ($((SECONDS - start)) s)"
    else
        fail "README.md's block $name failed as typed; the end of its output:"$'\n'"$(tail -n 30 "$log")"
    fi
    # Each ./PACKAGE_VERSION_ARCH.deb the block installs.
    named+=($(grep -o '\./[a-z0-9.+-]*_[^_ ]*_[a-z0-9]*\.deb' "$dir/block" | sed 's|^\./\([^_]*\)_[^_]*_\([a-z0-9]*\)\.deb$|\1:\2|'))
done
[ ${#named[@]} -gt 0 ] || fail "the README's install routes name no package"
for package in "${named[@]}"; do
    status=$(dpkg-query -W -f='${Status} ${Version}' "${package%:all}" 2>&1 || true)
    [ "$status" = "install ok installed $v" ] || fail "after the README's routes, $package is '$status'"
done
version=$(hwid --version 2>&1) || fail "the installed hwid does not run:"$'\n'"$version"

# Only libhwid1 of each architecture and that architecture's JVM: nothing
# else may hold libhwid.so. The amd64 JVM comes first, so that it, not the
# emulated one, answers for java when packages run it.
start=$SECONDS
if ! { apt-get remove -qq 'libhwid-dev:*' libhwid-java hwid \
        && dpkg --add-architecture arm64 && apt-get update -qq \
        && apt-get install -qq --no-install-recommends openjdk-17-jre-headless:amd64 openjdk-17-jre-headless:i386 \
        && apt-get install -qq --no-install-recommends "./build/release/packages/libhwid1_${v}_arm64.deb" \
            openjdk-17-jre-headless:arm64 qemu-user iproute2; } >"$log" 2>&1; then
    fail "installing the JVMs and libhwid1:arm64 failed:"$'\n'"$(tail -n 30 "$log")"
else
    echo "ok: the three JVMs and libhwid1:arm64 installed ($((SECONDS - start)) s)"
    left=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' 'libhwid*' hwid 2>/dev/null \
        | awk '$1 == "ii" { print $2 }' | sort | tr '\n' ' ')
    [ "$left" = "libhwid1:amd64 libhwid1:arm64 libhwid1:i386 " ] || fail "installed besides the JVMs: $left"

    # The arm64 JVM under the emulator, as a JDK home for lib.sh's check.
    emulated=$(mktemp -d)
    mkdir "$emulated/bin"
    printf '#!/bin/sh\nexec qemu-aarch64 /usr/lib/jvm/java-17-openjdk-arm64/bin/java "$@"\n' >"$emulated/bin/java"
    chmod +x "$emulated/bin/java"
    HWID_JDK_HOME_I386=/usr/lib/jvm/java-17-openjdk-i386 HWID_JDK_HOME_AMD64=/usr/lib/jvm/java-17-openjdk-amd64 \
        HWID_JDK_HOME_ARM64=$emulated HWID_LOADER_CHECK_JAR=$tests/loader-check.jar \
        "$tests/lib/netns-fixture.sh" "$0" --jvms || fail "the JVMs with libhwid1 alone failed (above)"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
