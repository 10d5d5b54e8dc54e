#!/bin/bash
# What a new user types on a fresh Debian 12 machine, in a fresh root
# (scripts/fresh-root.sh) holding a clone of the last commit, as root:
#
#   hints   With cmake, make and g++ alone, configuring each preset of the
#           release stops at a missing part with the Debian packages it
#           needs and the commands that install them; those commands, run
#           as typed, get it further, until configure succeeds.
#   routes  Every block of README.md marked "runnable: fresh-root" runs in
#           page order with sh, from the checkout, a reader answering yes to
#           apt-get: the release build from nothing but its own install set,
#           then the install routes of the packages it made. The packages
#           the routes name must then be installed, and the installed tool
#           must run. Then only libhwid1 is left, of i386, amd64 and arm64:
#           the JVM of each architecture (arm64's under qemu-aarch64) must
#           load it by System.loadLibrary from its default java.library.path
#           and get the exact identity in the network fixture, with the
#           classes-only jar, which holds no library of its own.
#
# Usage: deb-fresh-root.sh hints|routes           (here: makes the root)
#        deb-fresh-root.sh --inside hints|routes  (in the root)
#        deb-fresh-root.sh --jvms                 (in the root, in the network fixture)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}

if [ "$mode" = hints ] || [ "$mode" = routes ]; then
    . "$here/lib.sh"
    hwid_require_root "bootstraps a fresh Debian root"
    # This working tree's tests and README go with the clone, which holds
    # the last commit only.
    tests=build/fresh-root-tests
    exec "$HWID_SOURCE_DIR/scripts/fresh-root.sh" \
        --copy "$HWID_SOURCE_DIR/tests" "$tests" \
        --copy "$HWID_SOURCE_DIR/README.md" "$tests/README.md" \
        "$tests/packaging/deb-fresh-root.sh --inside $mode"
fi

tests=$(cd "$here/.." && pwd)
release=$PWD/build/release
v=$HWID_VERSION

if [ "$mode" = --jvms ]; then
    . "$here/lib.sh"
    start_in_fixture
    for arch in "${architectures[@]}"; do
        before=$failures
        if ! output=$(check "$arch" "$HWID_CLASSES_JAR" -- identity); then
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

[ "$mode" = --inside ] || { echo "usage: $0 hints|routes" >&2; exit 2; }
part=${2:-}
# Not lib.sh, which wants the JDKs that the root does not hold yet.
. "$tests/lib/assert.sh"
export DEBIAN_FRONTEND=noninteractive
# The reader's "yes" to apt-get's question.
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90hwid-reader-answers-yes
log=$(mktemp)

# configure_hints: each preset the release builds, configured with cmake,
# make and g++ alone, until it succeeds or a hint fails.
configure_hints() {
    # The bootstrap keeps no package lists, which an installed machine has.
    if ! { apt-get update -qq && apt-get install -qq --no-install-recommends cmake make g++; } >"$log" 2>&1; then
        fail "installing cmake, make and g++ failed:"$'\n'"$(tail -n 30 "$log")"
        return
    fi
    scratch=$(mktemp -d)
    for preset in release i686 x86_64 aarch64; do
        previous=
        for attempt in 1 2 3 4 5; do
            if (cd /root/hwid && cmake --preset "$preset" -B "$scratch/$preset") >"$log" 2>&1; then
                echo "ok: the $preset preset configures after $((attempt - 1)) hint(s) run as typed"
                break
            fi
            # CMake wraps the message; its lines joined give it whole.
            message=$(sed -n '/^CMake Error/,/^Call Stack/{/^CMake Error/d;/^Call Stack/d;p}' "$log" \
                | sed 's/^ *//' | tr '\n' ' ' | sed 's/  */ /g')
            hint=$(sed -n 's/.* needs the Debian packages\{0,1\} .*; as root: \(.*\) (or everything at once: .*/\1/p' <<<"$message")
            if [ -z "$hint" ]; then
                fail "$preset: configure failed without naming the Debian package; its output:"$'\n'"$(tail -n 30 "$log")"
                break
            elif [ "$message" = "$previous" ]; then
                fail "$preset: the hint, run as typed, did not help: $message"
                break
            fi
            previous=$message
            echo "   $preset: ${message%%; as root:*}"
            sh -c "$hint" >"$log" 2>&1 || { fail "$preset: the hint failed as typed: $hint"$'\n'"$(tail -n 30 "$log")"; break; }
        done
    done
}

# readme_routes: the README's blocks, then libhwid1 alone in each JVM.
readme_routes() {
    blocks=$(awk -v mode=list -f "$tests/docs/blocks.awk" "$tests/README.md" | awk -F'\t' '$2 == "fresh-root" { print $1 }')
    [ -n "$blocks" ] || { echo "FAIL: README.md marks no block \"runnable: fresh-root\"" >&2; exit 1; }
    named=()
    for name in $blocks; do
        dir=$(mktemp -d)
        awk -v mode=extract -v name="$name" -v dir="$dir" -f "$tests/docs/blocks.awk" "$tests/README.md"
        start=$SECONDS
        # Each block from the checkout, as the page says.
        if (cd /root/hwid && sh -e "$dir/block") >"$log" 2>&1; then
            echo "ok: README.md's block $name ran as typed ($((SECONDS - start)) s)"
        else
            fail "README.md's block $name failed as typed; the end of its output:"$'\n'"$(tail -n 30 "$log")"
            return
        fi
        # Each ./PACKAGE_VERSION_ARCH.deb the block installs.
        named+=($(grep -o '\./[a-z0-9.+-]*_[^_ ]*_[a-z0-9]*\.deb' "$dir/block" \
            | sed 's|^\./\([^_]*\)_[^_]*_\([a-z0-9]*\)\.deb$|\1:\2|' || true))
    done
    [ ${#named[@]} -gt 0 ] || fail "the README's install routes name no package"
    for package in "${named[@]}"; do
        status=$(dpkg-query -W -f='${Status} ${Version}' "${package%:all}" 2>&1 || true)
        [ "$status" = "install ok installed $v" ] || fail "after the README's routes, $package is '$status'"
    done
    version=$(hwid --version 2>&1) || fail "the installed hwid does not run:"$'\n'"$version"

    # Only libhwid1 of each architecture: nothing else may hold libhwid.so.
    start=$SECONDS
    if ! { apt-get remove -qq 'libhwid-dev:*' libhwid-java hwid \
            && apt-get install -qq --no-install-recommends "$release/packages/libhwid1_${v}_arm64.deb" iproute2
        } >"$log" 2>&1; then
        fail "leaving libhwid1 alone failed:"$'\n'"$(tail -n 30 "$log")"
        return
    fi
    echo "ok: libhwid1 of the three architectures left alone ($((SECONDS - start)) s)"
    left=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' 'libhwid*' hwid 2>/dev/null \
        | awk '$1 == "ii" { print $2 }' | sort | tr '\n' ' ')
    [ "$left" = "libhwid1:amd64 libhwid1:arm64 libhwid1:i386 " ] || fail "installed besides libhwid1: $left"

    # The arm64 JVM under the emulator, as a JDK home for lib.sh's check. The
    # key is the one the root's release was built with.
    emulated=$(mktemp -d)
    mkdir "$emulated/bin"
    printf '#!/bin/sh\nexec qemu-aarch64 /usr/lib/jvm/java-17-openjdk-arm64/bin/java "$@"\n' >"$emulated/bin/java"
    chmod +x "$emulated/bin/java"
    HWID_KEY=$(sed -n 's/^HWID_SCRAMBLE_KEY:STRING=//p' "$release/CMakeCache.txt") \
        HWID_JDK_HOME_I386=/usr/lib/jvm/java-17-openjdk-i386 HWID_JDK_HOME_AMD64=/usr/lib/jvm/java-17-openjdk-amd64 \
        HWID_JDK_HOME_ARM64=$emulated HWID_LOADER_CHECK_JAR=$release/tests/packaging/loader-check.jar \
        HWID_CLASSES_JAR=$release/x86_64/java/hwid-classes-$v.jar \
        "$tests/lib/netns-fixture.sh" "$0" --jvms || fail "the JVMs with libhwid1 alone failed (above)"
}

case "$part" in
    hints) configure_hints ;;
    routes) readme_routes ;;
    *) echo "usage: $0 hints|routes" >&2; exit 2 ;;
esac
finish
