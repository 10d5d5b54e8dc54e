#!/bin/bash
# Checks a built libhwid.so for what a library loaded into someone else's
# JVM must be: the right ELF class and machine, only the base C/C++ runtime
# as dependencies, no symbol versions newer than the oldest glibc/libstdc++
# we support, exactly the exports of the export list, and the hardening
# flags (non-executable stack, full RELRO, canaries, fortified calls).
#
#   check-elf.sh LIBRARY EXPORT_LIST i686|x86_64|aarch64
#
# EXPORT_LIST holds the demangled names to export, one on each line.
#
# Every failed check is reported by name; the exit status is 1 if any failed.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 LIBRARY EXPORT_LIST i686|x86_64|aarch64" >&2
    exit 2
fi
library=$1 exports=$2 arch=$3

here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
for tool in readelf objdump nm c++filt; do
    hwid_require_command "$tool" "binutils"
done
[ -r "$library" ] || { echo "FAIL: $library: no such library" >&2; exit 1; }
[ -r "$exports" ] || { echo "FAIL: $exports: no such export list" >&2; exit 1; }

case "$arch" in
    i686) want_class=ELF32 want_machine="Intel 80386" ;;
    x86_64) want_class=ELF64 want_machine="Advanced Micro Devices X86-64" ;;
    aarch64) want_class=ELF64 want_machine="AArch64" ;;
    *) echo "usage: unknown architecture '$arch'" >&2; exit 2 ;;
esac

# Oldest runtime the library must still load on.
max_glibc=2.17
max_glibcxx=3.4.21
allowed_needed="libc.so.6 libstdc++.so.6 libgcc_s.so.1 libm.so.6"
# On aarch64 the stack protector's canary, __stack_chk_guard, is the dynamic
# loader's.
[ "$arch" = aarch64 ] && allowed_needed+=" ld-linux-aarch64.so.1"

pass() {
    echo "ok: $*"
}

header=$(readelf -hW "$library")
dynamic=$(readelf -dW "$library")
segments=$(readelf -lW "$library")
dynsyms=$(objdump -T "$library")

class=$(awk -F: '/^ *Class:/ { gsub(/^ +/, "", $2); print $2 }' <<<"$header")
machine=$(awk -F: '/^ *Machine:/ { gsub(/^ +/, "", $2); print $2 }' <<<"$header")
[ "$class" = "$want_class" ] && pass "class $class" || fail "ELF class is '$class', want $want_class"
[ "$machine" = "$want_machine" ] && pass "machine $machine" \
    || fail "ELF machine is '$machine', want $want_machine"

needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
for lib in $needed; do
    case " $allowed_needed " in
        *" $lib "*) ;;
        *) fail "NEEDED $lib is not one of: $allowed_needed" ;;
    esac
done
pass "NEEDED: $(echo $needed)"

# The highest version of each family that an imported symbol asks for.
version_ok() { # family limit
    local family=$1 limit=$2 newest
    newest=$(grep -o "($family"'_[0-9.]*)' <<<"$dynsyms" | tr -d '()' | sed "s/^${family}_//" \
        | sort -uV | tail -n 1)
    if [ -z "$newest" ]; then
        pass "no $family symbol versions"
    elif [ "$(printf '%s\n%s\n' "$newest" "$limit" | sort -V | tail -n 1)" = "$limit" ]; then
        pass "newest ${family}_$newest (limit ${family}_$limit)"
    else
        local symbols
        symbols=$(awk -v v="($family""_$newest)" '$0 ~ v { print $NF }' <<<"$dynsyms" | tr '\n' ' ')
        fail "${family}_$newest is newer than ${family}_$limit (needed by: $symbols)"
    fi
}
version_ok GLIBC "$max_glibc"
version_ok GLIBCXX "$max_glibcxx"

# Exports: the names of the export list against the demangled defined
# dynamic symbols.
published=$(grep -v -e '^#' -e '^$' "$exports" | sort)
exported=$(nm -D --defined-only "$library" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' \
    | c++filt | sort)
if [ -z "$published" ]; then
    fail "no exported names found in $exports"
fi
extra=$(comm -13 <(echo "$published") <(echo "$exported"))
missing=$(comm -23 <(echo "$published") <(echo "$exported"))
[ -n "$extra" ] && while IFS= read -r name; do fail "exported but not published: $name"; done <<<"$extra"
[ -n "$missing" ] && while IFS= read -r name; do fail "published but not exported: $name"; done <<<"$missing"
[ -z "$extra$missing" ] && pass "exports are exactly the $(wc -l <<<"$published") names of $(basename "$exports")"

stack=$(awk '$1 == "GNU_STACK" { print $(NF - 1) }' <<<"$segments")
case "$stack" in
    "") fail "no GNU_STACK header: the loader would make the stack executable" ;;
    *E*) fail "GNU_STACK is executable ($stack)" ;;
    *) pass "GNU_STACK $stack" ;;
esac

grep -q '^ *GNU_RELRO' <<<"$segments" && pass "GNU_RELRO" || fail "no GNU_RELRO segment"
if grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; then
    pass "BIND_NOW"
else
    fail "no BIND_NOW: relocations are resolved lazily, so RELRO cannot cover the GOT"
fi
if grep -Eq '\(TEXTREL\)|\(FLAGS\).*TEXTREL' <<<"$dynamic"; then
    fail "TEXTREL: the text segment needs relocations (non-PIC code)"
else
    pass "no TEXTREL"
fi
for tag in RPATH RUNPATH; do
    path=$(sed -n "s/.*($tag).*\[\(.*\)\]/\1/p" <<<"$dynamic")
    [ -n "$path" ] && fail "$tag is set to $path" || pass "no $tag"
done

if grep -Eq '\*UND\*.* __stack_chk_fail(_local)?$' <<<"$dynsyms" \
    || nm "$library" 2>/dev/null | grep -q ' __stack_chk_fail_local$'; then
    pass "stack protector (__stack_chk_fail)"
else
    fail "no stack protector: __stack_chk_fail is not imported"
fi
fortified=$(awk '/\*UND\*/ && $NF ~ /^__.*_chk$/ && $NF != "__stack_chk_fail" { print $NF }' <<<"$dynsyms" \
    | sort -u | tr '\n' ' ')
[ -n "$fortified" ] && pass "fortified calls: $fortified" \
    || fail "no fortified call (__*_chk) imported: built without _FORTIFY_SOURCE?"

finish
