#!/bin/bash
# When no way works, the one UnsatisfiedLinkError lists the ways tried with
# the dynamic loader's reason each, and a hint where the reason is one a user
# can act on: a library of the other ELF class (as a file, on
# java.library.path and inside the jar; the arm64 JVM under qemu-aarch64
# among them) and a library that needs a newer glibc than this system has;
# a jar whose library does not match the CRC-32 it records for it; and the
# library-path entries skipped because they name the working directory. A
# setting named on purpose that cannot be used fails with its own line
# alone, even where another way would have worked. The noexec hint has a
# test of its own. Its cause is the error that tells most: one with a hint,
# else one from a file that was found, else the first (no file, no library
# on java.library.path).
#
# Usage: failures.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/empty" "$work/i386" "$work/amd64" "$work/garbage"
# Bare class jars (no library inside), and each library alone in a folder.
classes_jar=$HWID_CLASSES_JAR
cp "$(library i386)" "$work/i386/libhwid.so"
cp "$(library amd64)" "$work/amd64/libhwid.so"
# Libraries that an empty or relative entry of java.library.path would find
# from $work, where the JVMs start.
mkdir "$work/lib"
cp "$(library amd64)" "$work/libhwid.so"
cp "$(library amd64)" "$work/lib/libhwid.so"

# A jar whose folders hold each other's library.
"$HWID_CMAKE" -DJAR_TOOL="$(java_home amd64)/bin/jar" -DCLASSES_JAR="$classes_jar" \
    -DOUTPUT="$work/swapped.jar" -DVERSION="$HWID_VERSION" -DLICENSE="$HWID_SOURCE_DIR/LICENSE" \
    "-DLIBRARIES=linux-x86=$work/amd64/libhwid.so;linux-x86_64=$work/i386/libhwid.so" \
    -P "$HWID_SOURCE_DIR/cmake/HwidAssembleJar.cmake"

# A library that asks for glibc 9: what an old system says of a new library.
mkdir "$work/new-glibc"
perl -0777 -pe 's/GLIBC_2\.([0-9])/GLIBC_9.$1/g' "$(library amd64)" >"$work/new-glibc/libhwid.so"
grep -q 'GLIBC_9\.' "$work/new-glibc/libhwid.so" || fail "the glibc fixture holds no patched version"
echo "not a library" >"$work/garbage/libhwid.so"

# The release jar with the central directory's CRC-32 of the amd64 library
# inverted: what a jar damaged in its library's bytes looks like.
perl -0777 -pe 's{(PK\x01\x02.{12})(.{4})(.{26}org/hwid/hid/native/linux-x86_64/libhwid\.so)}{$1 . ($2 ^ "\xff" x 4) . $3}se' \
    "$HWID_RELEASE_JAR" >"$work/damaged.jar"
cmp -s "$HWID_RELEASE_JAR" "$work/damaged.jar" && fail "the damaged jar fixture is the release jar"

wrong_class_hint_32="[hint: the library was built for another word size than this 32-bit JVM"
wrong_class_hint_64="[hint: the library was built for another word size than this 64-bit JVM"
named_file="tried only the file that -Dorg.hwid.hid.library.path names, since it is set:"
named_tmpdir="tried only the jar's copy, since -Dorg.hwid.hid.tmpdir is set:"
# name | JVM | class path | Java options | ways listed | what the message must say (separated by ;;) | what the cause must say
cases=(
    "64-bit library named for the 32-bit JVM|i386|$HWID_RELEASE_JAR|-Dorg.hwid.hid.library.path=$work/amd64/libhwid.so -Djava.library.path=$(dirname "$(library i386)")|1|$named_file;;1. -Dorg.hwid.hid.library.path=$work/amd64/libhwid.so: ;;wrong ELF class: ELFCLASS64;;$wrong_class_hint_32|cause: java.lang.UnsatisfiedLinkError: $work/amd64/libhwid.so: $work/amd64/libhwid.so: wrong ELF class: ELFCLASS64"
    "32-bit library named for the 64-bit JVM|amd64|$classes_jar|-Dorg.hwid.hid.library.path=$work/i386/libhwid.so|1|wrong ELF class: ELFCLASS32;;$wrong_class_hint_64|cause: java.lang.UnsatisfiedLinkError: $work/i386/libhwid.so: $work/i386/libhwid.so: wrong ELF class: ELFCLASS32"
    "32-bit library named for the arm64 JVM|arm64|$classes_jar|-Dorg.hwid.hid.library.path=$work/i386/libhwid.so|1|wrong ELF class: ELFCLASS32;;$wrong_class_hint_64;;a 64-bit JVM the x86_64 or aarch64 build]|cause: java.lang.UnsatisfiedLinkError: $work/i386/libhwid.so: $work/i386/libhwid.so: wrong ELF class: ELFCLASS32"
    "64-bit library on java.library.path of the 32-bit JVM|i386|$classes_jar|-Djava.library.path=$work/amd64|3|1. -Dorg.hwid.hid.library.path: not set;;2. java.library.path: $work/amd64/libhwid.so: ;;wrong ELF class: ELFCLASS64;;$wrong_class_hint_32;;3. the library inside the jar: there is no /org/hwid/hid/native/linux-x86/libhwid.so|cause: java.lang.UnsatisfiedLinkError: $work/amd64/libhwid.so: $work/amd64/libhwid.so: wrong ELF class: ELFCLASS64"
    "jar with the 64-bit library as linux-x86|i386|$work/swapped.jar|-Djava.library.path=$work/empty|3|1. -Dorg.hwid.hid.library.path: not set;;3. the library inside the jar, copied to $work/tmp/hwid-;;wrong ELF class: ELFCLASS64;;$wrong_class_hint_32|cause: java.lang.UnsatisfiedLinkError: $work/tmp/hwid-"
    "jar with the 32-bit library as linux-x86_64|amd64|$work/swapped.jar|-Djava.library.path=$work/empty|3|3. the library inside the jar, copied to $work/tmp/hwid-;;wrong ELF class: ELFCLASS32;;$wrong_class_hint_64|cause: java.lang.UnsatisfiedLinkError: $work/tmp/hwid-"
    "library named that needs a newer glibc|amd64|$classes_jar|-Dorg.hwid.hid.library.path=$work/new-glibc/libhwid.so|1|1. -Dorg.hwid.hid.library.path=$work/new-glibc/libhwid.so: ;;version \`GLIBC_9.;;[hint: this system's GNU C library (glibc) is older than the library needs]|cause: java.lang.UnsatisfiedLinkError: $work/new-glibc/libhwid.so: "
    "missing org.hwid.hid.tmpdir, a library on java.library.path|amd64|$HWID_RELEASE_JAR|-Dorg.hwid.hid.tmpdir=$work/none -Djava.library.path=$work/amd64|1|$named_tmpdir;;1. the library inside the jar, extracted under -Dorg.hwid.hid.tmpdir=$work/none: cannot copy /org/hwid/hid/native/linux-x86_64/libhwid.so to a private directory under $work/none: java.nio.file.NoSuchFileException: $work/none;;(set -Dorg.hwid.hid.tmpdir to a writable directory)|cause: java.nio.file.NoSuchFileException: $work/none"
    "jar whose library does not match its CRC-32|amd64|$work/damaged.jar|-Djava.library.path=$work/empty|3|3. the library inside the jar: cannot read /org/hwid/hid/native/linux-x86_64/libhwid.so: java.util.zip.ZipException: $work/damaged.jar is damaged: /org/hwid/hid/native/linux-x86_64/libhwid.so does not match the size and CRC-32 that the jar records for it|cause: java.util.zip.ZipException: $work/damaged.jar is damaged"
    "missing named file, a library on java.library.path and in the jar|amd64|$HWID_RELEASE_JAR|-Dorg.hwid.hid.library.path=$work/none/libhwid.so -Djava.library.path=$work/amd64|1|$named_file;;1. -Dorg.hwid.hid.library.path=$work/none/libhwid.so: Can't load library: $work/none/libhwid.so [hint: name a libhwid.so built for this JVM, or leave -Dorg.hwid.hid.library.path out to let the loader find one]|cause: java.lang.UnsatisfiedLinkError: Can't load library: $work/none/libhwid.so"
    "garbage on java.library.path|amd64|$classes_jar|-Djava.library.path=$work/garbage|3|1. -Dorg.hwid.hid.library.path: not set;;2. java.library.path: $work/garbage/libhwid.so: |cause: java.lang.UnsatisfiedLinkError: $work/garbage/libhwid.so: "
    "entries of java.library.path that name the working directory|amd64|$classes_jar|-Djava.library.path=:lib:./amd64:$work/empty:|3|2. java.library.path: no libhwid.so in java.library.path: :lib:./amd64:$work/empty: (skipped \"\", \"lib\", \"./amd64\", \"\": an empty or relative entry names the working directory or one under it)|cause: java.lang.UnsatisfiedLinkError: no libhwid.so in java.library.path: "
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name arch classpath options ways wanted cause <<<"$entry"
    # From $work, where the relative entries would find the 64-bit library.
    # shellcheck disable=SC2086 # the options are split on purpose
    if output=$(cd "$work" && check "$arch" "$classpath" -Djava.io.tmpdir="$work/tmp" $options -- identity); then
        fail "$name: loaded, but should not have:"$'\n'"$output"
        continue
    fi
    IFS=$'\x1f' read -r -a wanted_parts <<<"${wanted//;;/$'\x1f'}"
    listed=()
    for ((way = 1; way <= ways; way++)); do
        listed+=("  $way. ")
    done
    expect_contains "$name" "$output" "error: hwid: cannot load native library libhwid.so (os.name=Linux, os.arch=" \
        "${listed[@]}" "${wanted_parts[@]}"
    ! grep -qF "  $((ways + 1)). " <<<"$output" || fail "$name: more than $ways way(s) listed:"$'\n'"$output"
    grep '^cause: ' <<<"$output" | grep -qF -- "$cause" \
        || fail "$name: wanted a cause with '$cause'; the output was:"$'\n'"$output"
done
expect_empty_dir "nothing extracted" "$work/tmp"
finish
