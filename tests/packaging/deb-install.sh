#!/bin/bash
# The packages installed, with real dpkg, into throwaway roots that hold a
# copy of this machine's package database (so Depends are checked against
# what is installed): all of them in one dpkg -i (libhwid1 and libhwid-dev of
# i386, amd64 and arm64 side by side) over the old all-in-one hwid 1.0.0, whose
# files the new packages take over; the ldconfig trigger run inside the
# root for both x86 architectures; the tool run; the jar and each installed
# library loaded by the JVM of its architecture (arm64's under qemu-aarch64);
# the register's launcher run with the installed jars and Debian's SQLite
# driver; the install refused when a dependency is missing.
#
# Usage: netns-fixture.sh deb-install.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
start_in_fixture
hwid_require_command dpkg-deb "Debian package dpkg"
require_debs
v=$HWID_VERSION

# The old package as 1.0.0 shipped it: one package hwid, without Multi-Arch,
# holding the library, development files, jar and tool of amd64 at the
# paths the new packages use.
old=$work/old
mkdir -p "$old/DEBIAN"
for package in libhwid1:amd64 libhwid-dev:amd64 hwid:amd64 libhwid-java:all; do
    dpkg-deb -x "$HWID_DEB_DIR/${package%:*}_${v}_${package#*:}.deb" "$old"
done
rm -rf "$old/usr/share/doc"
printf '%s\n' "Package: hwid" "Version: 1.0.0" "Architecture: amd64" "Maintainer: hwid developers" \
    "Depends: libc6" "Description: machine identity for Java applications on Linux" >"$old/DEBIAN/control"
dpkg-deb --root-owner-group --build "$old" "$work/hwid_1.0.0_amd64.deb" >/dev/null

root=$work/root
make_root "$root"
dpkg --root="$root" -i "$work/hwid_1.0.0_amd64.deb" >"$work/old.log" 2>&1 \
    || fail "the old package did not install:"$'\n'"$(cat "$work/old.log")"
if install_debs "$root"; then
    for package in libhwid1:{i386,amd64,arm64} libhwid-dev:{i386,amd64,arm64} hwid:amd64 libhwid-java hwid-register; do
        got=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' "$package" 2>&1 || true)
        [ "$got" = "install ok installed $v" ] || fail "after dpkg -i, $package is '$got'"
    done
    cache=$(strings "$root/etc/ld.so.cache")
    # This machine's ldconfig caches the libraries of x86 alone (the host's
    # own ld.so.cache holds no aarch64 entry either); the arm64 package's
    # trigger is the same file as theirs (deb.sh).
    for arch in i386 amd64; do
        t=$(triplet "$arch")
        grep -qxF "/usr/lib/$t/libhwid.so.1" <<<"$cache" \
            || fail "the ldconfig trigger left /usr/lib/$t/libhwid.so.1 out of the root's ld.so.cache"
    done
else
    fail "dpkg -i of all packages into a throwaway root failed:"$'\n'"$(cat "$root/dpkg.log")"
fi

# The packaged tool runs against the packaged library.
lib64=$root/usr/lib/x86_64-linux-gnu
version=$(LD_LIBRARY_PATH=$lib64 "$root/usr/bin/hwid" --version 2>&1) \
    || fail "the installed hwid tool does not run:"$'\n'"$version"
expect_contains "installed tool" "$version" "$v"

# Java users: the installed jar alone, and each installed library on
# java.library.path, in the JVM of its architecture.
mkdir "$work/tmp" "$work/empty"
for arch in "${architectures[@]}"; do
    lib=$root/usr/lib/$(triplet "$arch")
    output=$(check "$arch" "$root/usr/share/java/hwid.jar" -Djava.io.tmpdir="$work/tmp" \
        -Djava.library.path="$work/empty" -- identity) || fail "$arch: the installed jar did not load:"$'\n'"$output"
    expect_record "$arch, installed jar" "$output"
    output=$(check "$arch" "$root/usr/share/java/hwid.jar" -Djava.io.tmpdir="$work/tmp" \
        -Djava.library.path="$lib" -- identity) || fail "$arch: the installed library did not load:"$'\n'"$output"
    expect_record "$arch, installed library" "$output"
    [ "$(mapped_libraries "$output")" = "$lib/libhwid.so.$v" ] || fail "$arch: not the installed library mapped:"$'\n'"$output"
done

# The register's launcher finds its jar and the decoders' where the packages
# put them, and the SQLite driver where Debian's libxerial-sqlite-jdbc-java
# does (the host's, which the root's package database says is installed).
register=$root/usr/bin/hwid-register
db=$work/register/register.db
mkdir "$work/register"
identity=hwid1.n-aaaaaaaaaaaaaaaaaaaaaaaaba.m-aaaaaaaaaaaaaaaaaaaaaaaaca
output=$(JAVA_HOME=$HWID_JDK_HOME_AMD64 "$register" --help 2>&1) \
    || fail "the installed hwid-register --help failed:"$'\n'"$output"
expect_contains "installed hwid-register --help" "$output" "Usage: hwid-register"
output=$(JAVA_HOME=$HWID_JDK_HOME_AMD64 "$register" --db "$db" add L-1 host-a --identity "$identity" 2>&1) \
    || fail "the installed hwid-register could not add a machine:"$'\n'"$output"
expect_contains "installed hwid-register add" "$output" "L-1 host-a: 2 parts"
output=$(JAVA_HOME=$HWID_JDK_HOME_AMD64 "$register" --db "$db" find --identity "$identity" --require all 2>&1) \
    || fail "the installed hwid-register did not find the machine it added:"$'\n'"$output"
expect_contains "installed hwid-register find" "$output" "L-1 host-a: 2 of 2 parts in common"
[ -s "$db" ] || fail "the installed hwid-register wrote no SQLite file at $db"

# The files taken over from the old package are the new packages' now:
# removing the tool leaves them.
dpkg --root="$root" -r hwid >"$work/remove.log" 2>&1 || fail "dpkg -r hwid failed:"$'\n'"$(cat "$work/remove.log")"
for path in "$lib64/libhwid.so.1" "$lib64/libhwid.so" "$root/usr/include/hwid/hwid.h" "$root/usr/share/java/hwid.jar"; do
    [ -e "$path" ] || fail "removing hwid took ${path#"$root"} with it"
done
[ ! -e "$root/usr/bin/hwid" ] || fail "dpkg -r hwid left /usr/bin/hwid"

# Without libstdc++6 of one architecture, dpkg must refuse to configure
# that architecture's library.
for arch in "${architectures[@]}"; do
    poor=$work/poor-$arch
    make_root "$poor"
    awk -v drop="libstdc++6" -v arch="$arch" 'BEGIN { RS = ""; ORS = "\n\n" }
        !(index($0, "Package: " drop "\n") == 1 && index($0, "\nArchitecture: " arch "\n") > 0)' \
        /var/lib/dpkg/status >"$poor/var/lib/dpkg/status"
    if install_debs "$poor"; then
        fail "dpkg -i succeeded without libstdc++6:$arch"
    else
        expect_contains "without libstdc++6:$arch" "$(cat "$poor/dpkg.log")" "libhwid1:$arch depends on libstdc++6"
    fi
done
finish
