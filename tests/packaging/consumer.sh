#!/bin/bash
# A consumer project outside the source tree, built against the installed
# tree of one architecture, once through find_package(hwid) and once through
# pkg-config; both programs run and see the fixture's interfaces. The tree
# is the build's (cmake --install into a throwaway prefix), or with "debs"
# the multiarch /usr of a throwaway root where dpkg installed the packages of
# every architecture. The tree must hold the public headers only, and the
# 32-bit consumer must refuse the 64-bit package. The aarch64 consumer is
# built with the cross compiler and runs under qemu-aarch64.
#
# Usage: netns-fixture.sh consumer.sh i686|x86_64|aarch64 [tree|debs]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
preset=$1 from=${2:-tree}
[ -n "${HWID_EXPECTED_MACS:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_command pkg-config "Debian package pkgconf"

# cmake_options: how the consumer's CMake build targets the architecture;
# run: what a consumer program is started with.
run=()
case "$preset" in
    i686) triplet=i386-linux-gnu bits=32 compiler=g++ flags=-m32 build=$HWID_I686_BUILD_DIR
          cmake_options=(-DCMAKE_CXX_FLAGS=-m32) compiler_package=g++-12-multilib ;;
    x86_64) triplet=x86_64-linux-gnu bits=64 compiler=g++ flags=-m64 build=$HWID_X86_64_BUILD_DIR
            cmake_options=(-DCMAKE_CXX_FLAGS=-m64) compiler_package=g++ ;;
    aarch64) triplet=aarch64-linux-gnu bits=64 compiler=aarch64-linux-gnu-g++ flags= build=$HWID_AARCH64_BUILD_DIR
             cmake_options=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64
                            -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_LIBRARY_ARCHITECTURE=$triplet)
             compiler_package=g++-aarch64-linux-gnu run=(timeout 120 qemu-aarch64) ;;
esac
hwid_require_command "$compiler" "Debian package $compiler_package"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$from" = debs ]; then
    require_debs
    make_root "$work/root"
    install_debs "$work/root" || fail "dpkg -i into a throwaway root failed:"$'\n'"$(cat "$work/root/dpkg.log")"
    prefix=$work/root/usr
    prefix64=$prefix
else
    prefix=$work/prefix
    "$HWID_CMAKE" --install "$build" --prefix "$prefix" >/dev/null
    prefix64=$work/prefix64
fi
cp -r "$HWID_SOURCE_DIR/tests/packaging/consumer" "$work/src"

# The installed headers are the public edge alone: hwid.h and Lib/.
headers=$(cd "$prefix/include" && find hwid ! -type d | LC_ALL=C sort | tr '\n' ' ')
[ "$headers" = "hwid/Lib/KestrinLib.Config.h hwid/Lib/System.Strings.h hwid/hwid.h " ] \
    || fail "installed headers: $headers; wanted hwid/hwid.h and hwid/Lib/ only"

# expect_consumer NAME PROGRAM: runs it; it must print the fixture's MACs.
expect_consumer() {
    local output
    output=$("${run[@]}" "$2" 2>&1) || fail "$1: the program failed:"$'\n'"$output"
    expect_contains "$1" "$output" "macs: $HWID_EXPECTED_MACS" "hex: 05160A7E730B16057762" "round trip: ok" \
        "bits: $bits"
    readelf -d "$2" | grep -qF '[libhwid.so.1]' || fail "$1: the program does not need libhwid.so.1"
}

# find_package(hwid): the consumer names nothing but the prefix.
if "$HWID_CMAKE" -S "$work/src" -B "$work/cmake-build" "${cmake_options[@]}" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 \
    && "$HWID_CMAKE" --build "$work/cmake-build" >>"$work/cmake.log" 2>&1; then
    expect_consumer "find_package" "$work/cmake-build/hwid-consumer"
else
    fail "find_package: the consumer did not build:"$'\n'"$(cat "$work/cmake.log")"
fi

# pkg-config, with the compiler alone.
export PKG_CONFIG_PATH=$prefix/lib/$triplet/pkgconfig
version=$(pkg-config --modversion hwid) || fail "pkg-config finds no hwid in $PKG_CONFIG_PATH"
[ "$version" = "$HWID_VERSION" ] || fail "pkg-config: version $version, wanted $HWID_VERSION"
# shellcheck disable=SC2046,SC2086 # the flags are split on purpose
if "$compiler" $flags -o "$work/pkg-config-consumer" "$work/src/main.cpp" $(pkg-config --cflags --libs hwid) \
        >"$work/g++.log" 2>&1; then
    LD_LIBRARY_PATH=$prefix/lib/$triplet expect_consumer "pkg-config" "$work/pkg-config-consumer"
else
    fail "pkg-config: the consumer did not build:"$'\n'"$(cat "$work/g++.log")"
fi

# The version file turns away a package of the other word size.
if [ "$preset" = i686 ]; then
    [ "$from" = debs ] || "$HWID_CMAKE" --install "$HWID_X86_64_BUILD_DIR" --prefix "$prefix64" >/dev/null
    if "$HWID_CMAKE" -S "$work/src" -B "$work/wrong-build" -DCMAKE_CXX_FLAGS=-m32 \
            -Dhwid_DIR="$prefix64/lib/x86_64-linux-gnu/cmake/hwid" >"$work/wrong.log" 2>&1; then
        fail "a 32-bit consumer accepted the 64-bit package"
    else
        expect_contains "64-bit package for a 32-bit consumer" "$(cat "$work/wrong.log")" "version: $HWID_VERSION (64bit)"
    fi
fi
finish
