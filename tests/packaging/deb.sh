#!/bin/bash
# The .deb package of one architecture, as made by the release build: its
# control fields; its files where the README says (dpkg -x); a real
# `dpkg -i` into a throwaway root that holds a copy of this machine's package
# database, so that Depends are checked against what is installed, with the
# package's ldconfig script run inside the root; the same install refused
# when a dependency is missing; and the installed jar and library loaded by
# a JVM.
#
# Usage: fixture.sh deb.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
[ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_root "installs a package with dpkg into a throwaway root"
hwid_require_command dpkg-deb "Debian package dpkg"
hwid_require_file /bin/busybox "Debian package busybox-static (the throwaway root's /bin/sh)"

case "$arch" in
    i386) triplet=i386-linux-gnu class=ELF32 ;;
    amd64) triplet=x86_64-linux-gnu class=ELF64 ;;
esac
deb=$(build_dir "$arch")/packages/hwid_${HWID_VERSION}_$arch.deb
[ -f "$deb" ] || hwid_unmet "no $deb: build it with cmake --build --preset release"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hwid ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$HWID_VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for wanted in "libc6 (>= " "libstdc++6 (>= " "libgcc-s1 (>= "; do
    grep -qF "$wanted" <<<"$depends" || fail "Depends lacks '$wanted': $depends"
done

# The files, where the README says they are.
dpkg-deb -x "$deb" "$work/x"
lib=usr/lib/$triplet
for path in "$lib/libhwid.so.$HWID_VERSION" usr/include/hwid/hwid.h usr/include/hwid/Lib/System.Strings.h \
        usr/include/hwid/Lib/KestrinLib.Config.h "$lib/cmake/hwid/hwidConfig.cmake" \
        "$lib/cmake/hwid/hwidConfigVersion.cmake" "$lib/cmake/hwid/hwidTargets.cmake" \
        "$lib/pkgconfig/hwid.pc" "usr/share/java/hwid-$HWID_VERSION.jar" usr/bin/hwid; do
    if [ ! -f "$work/x/$path" ] || [ -L "$work/x/$path" ]; then
        fail "the package has no file /$path"
    fi
done
for link in "$lib/libhwid.so:libhwid.so.1" "$lib/libhwid.so.1:libhwid.so.$HWID_VERSION" \
        "usr/share/java/hwid.jar:hwid-$HWID_VERSION.jar"; do
    [ "$(readlink "$work/x/${link%%:*}")" = "${link#*:}" ] || fail "/${link%%:*} is not a link to ${link#*:}"
done
readelf -h "$work/x/$lib/libhwid.so.$HWID_VERSION" | grep -q "Class: *$class" \
    || fail "/$lib/libhwid.so.$HWID_VERSION is not $class"
cmp -s "$work/x/usr/share/java/hwid-$HWID_VERSION.jar" "$HWID_RELEASE_JAR" \
    || fail "the package's jar is not the release jar with both libraries"

# make_root DIR: a throwaway root with a copy of this machine's package
# database, and what the maintainer scripts need to run there.
make_root() {
    mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates" "$1/bin" "$1/sbin" "$1/etc" "$1/tmp"
    cp /var/lib/dpkg/status /var/lib/dpkg/arch "$1/var/lib/dpkg/"
    cp /var/lib/dpkg/info/*.list "$1/var/lib/dpkg/info/"
    cp -r /etc/ld.so.conf /etc/ld.so.conf.d "$1/etc/"
    cp /bin/busybox "$1/bin/sh"
    cp /sbin/ldconfig "$1/sbin/ldconfig"
}

root=$work/root
make_root "$root"
if dpkg --root="$root" -i "$deb" >"$work/dpkg.log" 2>&1; then
    status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "hwid:$arch")
    [ "$status" = "install ok installed" ] || fail "after dpkg -i, hwid:$arch is '$status'"
    grep -qF "/$lib/libhwid.so.1" <(strings "$root/etc/ld.so.cache") \
        || fail "the package's ldconfig script left libhwid.so.1 out of the root's ld.so.cache"
else
    fail "dpkg -i into a throwaway root failed:"$'\n'"$(cat "$work/dpkg.log")"
fi

# The packaged tool runs against the packaged library.
version=$(LD_LIBRARY_PATH=$root/$lib "$root/usr/bin/hwid" --version 2>&1) \
    || fail "the installed hwid tool does not run:"$'\n'"$version"
expect_contains "installed tool" "$version" "$HWID_VERSION"

# Without libstdc++6 of this architecture, dpkg must refuse to configure it.
make_root "$work/poor"
awk -v drop="libstdc++6" -v arch="$arch" 'BEGIN { RS = ""; ORS = "\n\n" }
    !(index($0, "Package: " drop "\n") == 1 && index($0, "\nArchitecture: " arch "\n") > 0)' \
    /var/lib/dpkg/status >"$work/poor/var/lib/dpkg/status"
if dpkg --root="$work/poor" -i "$deb" >"$work/poor.log" 2>&1; then
    fail "dpkg -i succeeded without libstdc++6:$arch"
else
    expect_contains "missing dependency" "$(cat "$work/poor.log")" "depends on libstdc++6"
fi

# Java users of the package: the installed jar alone, and the installed
# library on java.library.path.
mkdir "$work/tmp" "$work/empty"
output=$(check "$arch" "$root/usr/share/java/hwid.jar" -Djava.io.tmpdir="$work/tmp" \
    -Djava.library.path="$work/empty" -- identity) || fail "the installed jar did not load:"$'\n'"$output"
expect_record "installed jar" "$output"
output=$(check "$arch" "$root/usr/share/java/hwid.jar" -Djava.io.tmpdir="$work/tmp" \
    -Djava.library.path="$root/$lib" -- identity) || fail "the installed library did not load:"$'\n'"$output"
expect_record "installed library" "$output"
[ "$(mapped_libraries "$output")" = "$root/$lib/libhwid.so.$HWID_VERSION" ] \
    || fail "not the installed library mapped:"$'\n'"$output"
finish
