#!/bin/bash
# Second opinion on the hardening of a library, from Debian's checksec:
# full RELRO, a stack canary, NX, no RPATH/RUNPATH and fortified calls.
#
#   checksec-opinion.sh LIBRARY
set -uo pipefail
here=$(dirname "$0")
. "$here/../lib/require.sh"
. "$here/../lib/assert.sh"
hwid_require_command checksec "Debian package checksec"
library=$1

# csv: relro,canary,nx,pie,rpath,runpath,symbols,fortify_source,fortified,fortifiable,file
line=$(checksec --file="$library" --output=csv)
echo "$line"
IFS=, read -r relro canary nx _pie rpath runpath _symbols fortify fortified _fortifiable _file <<<"$line"

expect() { # field value wanted
    if [ "$2" = "$3" ]; then
        echo "ok: $1: $2"
    else
        fail "checksec $1 is '$2', want '$3'"
    fi
}
expect RELRO "$relro" "Full RELRO"
expect canary "$canary" "Canary found"
expect NX "$nx" "NX enabled"
expect RPATH "$rpath" "No RPATH"
expect RUNPATH "$runpath" "No RUNPATH"
expect FORTIFY "$fortify" "Yes"
if [ "${fortified:-0}" -ge 1 ] 2>/dev/null; then
    echo "ok: fortified functions: $fortified"
else
    fail "checksec finds no fortified function ('$fortified')"
fi
finish
