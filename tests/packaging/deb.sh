#!/bin/bash
# The .deb packages as the release builds them, without installing them:
# each package's control fields and files (the library's JNI name among
# them), the library's ldconfig trigger
# and shlibs, stripped ELF objects of the right class and machine, a machine-readable
# copyright naming Apache-2.0 in each, and for the Multi-Arch: same packages,
# every file outside /usr/lib/<triplet> the same bytes in each architecture (or
# dpkg refuses to install them side by side).
#
# Usage: deb.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
hwid_require_command dpkg-deb "Debian package dpkg"
require_debs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
v=$HWID_VERSION
[ "$(deb_packages | tr '\n' ' ')" = "libhwid1 libhwid-dev hwid libhwid-java hwid-register " ] \
    || fail "packaging/debian/control has the packages $(deb_packages | tr '\n' ' '); this test knows five"

# package | Architecture | Multi-Arch | Section | Depends must hold (";"-separated) | Breaks and Replaces
packages=(
    "libhwid1|any|same|libs|libc6 (>= ;libstdc++6 (>= ;libgcc-s1 (>= |hwid (<< 1.1.0~)"
    "libhwid-dev|any|same|libdevel|libhwid1 (= $v)|hwid (<< 1.1.0~)"
    "hwid|any|foreign|utils|libhwid1 (>= $v);libc6 (>= ;libstdc++6 (>= |"
    "libhwid-java|all|foreign|java||hwid (<< 1.1.0~)"
    "hwid-register|all|foreign|java|default-jre-headless;java8-runtime-headless;libhwid-java (= $v);libxerial-sqlite-jdbc-java|"
)

# files PACKAGE_DIR: the package's paths that are not directories, with
# "-> target" for links, one on each line.
files() {
    (cd "$1" && find . ! -type d -printf '%P\n' | sort | while read -r path; do
        if [ -L "$path" ]; then echo "$path -> $(readlink "$path")"; else echo "$path"; fi
    done)
}

for entry in "${packages[@]}"; do
    IFS='|' read -r package architecture multiarch section depends breaks <<<"$entry"
    if [ "$architecture" = all ]; then arches=(all); else arches=("${architectures[@]}"); fi
    for arch in "${arches[@]}"; do
        deb=$HWID_DEB_DIR/${package}_${v}_$arch.deb
        name="$package:$arch"
        field() { dpkg-deb -f "$deb" "$1"; }
        for pair in "Package=$package" "Version=$v" "Architecture=$arch" "Multi-Arch=$multiarch" \
                "Section=$section" "Breaks=$breaks" "Replaces=$breaks" \
                "Maintainer=$(sed -n 's/^Maintainer: *//p' "$HWID_SOURCE_DIR/packaging/debian/control")"; do
            [ "$(field "${pair%%=*}")" = "${pair#*=}" ] \
                || fail "$name: ${pair%%=*} is '$(field "${pair%%=*}")', wanted '${pair#*=}'"
        done
        IFS=';' read -ra wanted_depends <<<"$depends"
        for wanted in "${wanted_depends[@]}"; do
            grep -qF "$wanted" <<<"$(field Depends)" || fail "$name: Depends lacks '$wanted': $(field Depends)"
        done

        x=$work/$package.$arch
        dpkg-deb -x "$deb" "$x"
        dpkg-deb -e "$deb" "$x.control"
        doc=usr/share/doc/$package
        head -1 "$x/$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
            || fail "$name: /$doc/copyright is not machine-readable (DEP-5)"
        grep -qx 'License: Apache-2.0' "$x/$doc/copyright" || fail "$name: /$doc/copyright does not name Apache-2.0"
        [ "$(zcat "$x/$doc/changelog.gz" | head -1)" = "hwid ($v) unstable; urgency=medium" ] \
            || fail "$name: /$doc/changelog.gz does not start with $v"
        (cd "$x" && md5sum --quiet -c "$x.control/md5sums") >/dev/null 2>&1 \
            || fail "$name: DEBIAN/md5sums does not match the files"

        t=$(triplet "$arch" 2>/dev/null || true)
        lib=usr/lib/$t
        case "$package" in
            # The JNI name, where Debian's JVMs look by default.
            libhwid1) wanted_files="$doc/changelog.gz"$'\n'"$doc/copyright"$'\n'"$lib/jni/libhwid.so -> ../libhwid.so.1"$'\n'"$lib/libhwid.so.1 -> libhwid.so.$v"$'\n'"$lib/libhwid.so.$v" ;;
            hwid) wanted_files="usr/bin/hwid"$'\n'"$doc/changelog.gz"$'\n'"$doc/copyright" ;;
            libhwid-java) wanted_files="$doc/changelog.gz"$'\n'"$doc/copyright"$'\n'"usr/share/java/hwid-$v.jar"$'\n'"usr/share/java/hwid.jar -> hwid-$v.jar" ;;
            hwid-register)
                wanted_files="usr/bin/hwid-register"$'\n'"$doc/changelog.gz"$'\n'"$doc/copyright"$'\n'"usr/share/java/hwid-register-$v.jar"$'\n'"usr/share/java/hwid-register.jar -> hwid-register-$v.jar"
                # PostgreSQL is for registers that many servers share: recommended, not required.
                [ "$(field Recommends)" = libpostgresql-jdbc-java ] || fail "$name: Recommends is '$(field Recommends)'" ;;
            libhwid-dev)
                # Headers may be added; everything else is fixed.
                wanted_files=$(files "$x" | grep -v '^usr/include/hwid/')
                for path in "$lib/cmake/hwid/hwidConfig.cmake" "$lib/cmake/hwid/hwidConfigVersion.cmake" \
                        "$lib/cmake/hwid/hwidTargets.cmake" "$lib/pkgconfig/hwid.pc" "$lib/libhwid.so -> libhwid.so.1"; do
                    grep -qxF "$path" <<<"$wanted_files" || fail "$name: no /$path"
                done
                [ -f "$x/usr/include/hwid/hwid.h" ] || fail "$name: no /usr/include/hwid/hwid.h"
                strays=$(files "$x" | grep -vE "^(usr/include/hwid/|$lib/(cmake/hwid/|pkgconfig/hwid\.pc$|libhwid\.so -> )|$doc/(copyright|changelog\.gz)$)" || true)
                [ -z "$strays" ] || fail "$name: files outside its places:"$'\n'"$strays"
                generated=$(grep -rlE 'hwid_scramble_key|HWID_SCRAMBLE_KEY' "$x/usr/include" || true)
                [ -z "$generated" ] || fail "$name: headers name the build's generated key header: $generated"
                wanted_files=$(files "$x") ;;
        esac
        wanted_files=$(sort <<<"$wanted_files")
        [ "$(files "$x")" = "$wanted_files" ] || fail "$name: the files are"$'\n'"$(files "$x")"$'\n'"wanted"$'\n'"$wanted_files"

        if [ "$package" = libhwid1 ]; then
            [ "$(cat "$x.control/triggers")" = "activate-noawait ldconfig" ] || fail "$name: no ldconfig trigger"
            [ "$(cat "$x.control/shlibs")" = "libhwid 1 libhwid1 (>= $v)" ] || fail "$name: shlibs: $(cat "$x.control/shlibs")"
            [ ! -e "$x.control/postinst" ] || fail "$name: a postinst besides the trigger"
        fi
        for object in "$x/$lib/libhwid.so.$v" "$x/usr/bin/hwid"; do
            [ -f "$object" ] || continue
            case "$arch" in
                i386) class=ELF32 machine="Intel 80386" ;;
                amd64) class=ELF64 machine="Advanced Micro Devices X86-64" ;;
                arm64) class=ELF64 machine=AArch64 ;;
            esac
            readelf -h "$object" | grep -q "Class: *$class" || fail "$name: ${object#"$x"} is not $class"
            readelf -h "$object" | grep -q "Machine: *$machine\$" || fail "$name: ${object#"$x"} is not for $machine"
            ! readelf -S "$object" | grep -qF .symtab || fail "$name: ${object#"$x"} is not stripped"
        done
    done

    if [ "$multiarch" = same ]; then
        a=$work/$package.i386
        for other in "${architectures[@]:1}"; do
            b=$work/$package.$other
            [ "$(files "$a" | sed 's|^usr/lib/i386-linux-gnu/||')" = "$(files "$b" | sed "s|^usr/lib/$(triplet "$other")/||")" ] \
                || fail "$package: i386 and $other hold different files"
            while read -r path; do
                cmp -s "$a/$path" "$b/$path" || fail "$package: /$path differs between i386 and $other"
            done < <(cd "$a" && find . -type f ! -path './usr/lib/i386-linux-gnu/*' -printf '%P\n')
        done
    fi
done

# The jar of libhwid-java is the release jar with the three libraries.
cmp -s "$work/libhwid-java.all/usr/share/java/hwid-$v.jar" "$HWID_RELEASE_JAR" \
    || fail "libhwid-java's jar is not the release jar with the three libraries"
finish
