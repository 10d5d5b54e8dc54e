#!/bin/bash
# The build setting HWID_APPLICATION_KEY: a key out of form stops configure
# without showing the key; a library built with a key holds it nowhere as a
# plain string, and gives under it, when the caller gives none, the same
# identity as a caller who gives that key. Each case configures the x86_64
# preset into a throwaway directory.
#
# Usage: check-application-key.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$source_dir/tests/lib/require.sh"
hwid_require_command g++ "Debian package g++"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

configure() { # BUILD_DIR KEY
    env -u HWID_APPLICATION_KEY cmake -S "$source_dir" --preset x86_64 -B "$1" -DHWID_BUILD_TESTS=OFF \
        -DHWID_APPLICATION_KEY="$2" >"$1.log" 2>&1
}

# Keys out of form: 15 characters, 257, a character outside printable ASCII.
n=0
for key in "fifteen chars!!" "$(printf 'k%.0s' $(seq 257))" "sixteen chars, é"; do
    n=$((n + 1))
    if configure "$work/bad.$n" "$key"; then
        fail "a key of ${#key} characters was accepted"
    elif ! grep -q "HWID_APPLICATION_KEY must be 16 to 256 printable ASCII characters" "$work/bad.$n.log"; then
        fail "a refused key's message does not say the key's form: $(grep -m1 -A2 'Error' "$work/bad.$n.log")"
    elif grep -qF -- "$key" "$work/bad.$n.log"; then
        fail "the message for a refused key shows the key"
    fi
done

key="a vendor's secret, 32 bytes long"
build=$work/keyed
configure "$build" "$key" || { fail "configure with a good key failed: $(tail -n 5 "$build.log")"; exit 1; }
cmake --build "$build" --target hwid >"$build.build.log" 2>&1 \
    || { fail "the library did not build: $(tail -n 5 "$build.build.log")"; exit 1; }
library=$build/native/libhwid.so
grep -qaF -- "$key" "$library" && fail "libhwid.so holds the key as a plain string"

cat >"$work/call.cpp" <<'PROGRAM'
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "hwid.h"
int main(int argc, char** argv)
{
    const char* Key = argc > 1 ? argv[1] : nullptr;
    char* Text = hwid_machine_identity(reinterpret_cast<const unsigned char*>(Key), Key ? std::strlen(Key) : 0);
    if (Text == nullptr)
        return 1;
    std::puts(Text);
    std::free(Text);
}
PROGRAM
g++ -std=c++17 -I"$source_dir/native/include" -I"$build/native/public-include" "$work/call.cpp" \
    -o "$work/call" -L"$build/native" -lhwid -Wl,-rpath,"$build/native" \
    || { fail "the calling program did not build"; exit 1; }
default=$("$work/call") || fail "no identity under the build's key"
given=$("$work/call" "$key") || fail "no identity under the key given"
[[ $default =~ ^hwid1 ]] || fail "under the build's key: '$default'"
[ "$default" = "$given" ] || fail "the build's key gives '$default', the same key given '$given'"
other=$("$work/call" "another key, just as long as it") || fail "no identity under another key"
if [ -s /etc/machine-id ] && [ "$other" = "$default" ] && [ "$default" != hwid1 ]; then
    fail "another key gives the same identity '$other'"
fi

[ "$failures" -eq 0 ] || exit 1
echo "all application key checks passed"
