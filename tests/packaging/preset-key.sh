#!/bin/bash
# The configure presets take the scramble key from the environment variable
# HWID_SCRAMBLE_KEY; -DHWID_SCRAMBLE_KEY on the command line wins; unset or
# empty means the default; a malformed key stops configure; the generated
# header gives a program the key without holding it as a plain string. Each
# case configures the x86_64 preset into a throwaway directory.
#
# Usage: preset-key.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

hwid_require_command g++ "Debian package g++"
key_program='#include <cstdio>
#include "hwid_scramble_key.h"
int main() { std::fputs(HWID_SCRAMBLE_KEY.c_str(), stdout); }'

# environment | -D given ("-" for none) | key in the cache, or "error"
cases=(
    "-|-|HWIDSCRAMBLEKEY7XQZ"
    "|-|HWIDSCRAMBLEKEY7XQZ"
    "ABCDEFGHIJKLMNOPQR9|-|ABCDEFGHIJKLMNOPQR9"
    "ABCDEFGHIJKLMNOPQR9|ZYXWVUTSRQPONMLKJ1A|ZYXWVUTSRQPONMLKJ1A"
    "-|ZYXWVUTSRQPONMLKJ1A|ZYXWVUTSRQPONMLKJ1A"
    "abcdefghijklmnopqr9|-|error"
)
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r environment given wanted <<<"$entry"
    n=$((n + 1))
    build=$work/build.$n
    arguments=(--preset x86_64 -B "$build" -DHWID_BUILD_TESTS=OFF)
    [ "$given" = - ] || arguments+=(-DHWID_SCRAMBLE_KEY="$given")
    if [ "$environment" = - ]; then
        run=(env -u HWID_SCRAMBLE_KEY)
    else
        run=(env HWID_SCRAMBLE_KEY="$environment")
    fi
    name="environment '$environment', -D '$given'"
    if (cd "$HWID_SOURCE_DIR" && "${run[@]}" "$HWID_CMAKE" "${arguments[@]}") >"$work/log.$n" 2>&1; then
        got=$(sed -n 's/^HWID_SCRAMBLE_KEY:STRING=//p' "$build/CMakeCache.txt")
        [ "$got" = "$wanted" ] || fail "$name: the key is '$got', wanted '$wanted'"
        # The header holds the key masked; a program built with it must
        # get the key back.
        header=$build/generated/hwid_scramble_key.h
        ! grep -qF "$wanted" "$header" || fail "$name: the generated header holds the key as a plain string"
        if g++ -std=c++11 -I "$build/generated" -x c++ -o "$work/key.$n" - <<<"$key_program" 2>"$work/compile.$n"; then
            [ "$("$work/key.$n")" = "$wanted" ] \
                || fail "$name: the generated header gives the key '$("$work/key.$n")', wanted '$wanted'"
        else
            fail "$name: a program with the generated header does not compile:"$'\n'"$(cat "$work/compile.$n")"
        fi
    elif [ "$wanted" = error ]; then
        expect_contains "$name" "$(cat "$work/log.$n")" "HWID_SCRAMBLE_KEY must be 19 characters"
    else
        fail "$name: configure failed:"$'\n'"$(cat "$work/log.$n")"
    fi
done
finish
