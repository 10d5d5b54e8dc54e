#!/bin/bash
# Debian's package checker on every .deb of the release: no error. Its
# warnings and the rest are printed for the log.
#
# Usage: lintian.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
hwid_require_command lintian "Debian package lintian"
require_debs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$(debs)
for deb in $list; do
    name=$(basename "$deb")
    # --fail-on error: the status says whether an error was found, whatever
    # tags the output shows.
    if lintian --fail-on error --tag-display-limit 0 --display-info "$deb" >"$work/out" 2>&1; then
        echo "$name: $(grep -c '^[WIPX]: ' "$work/out" || true) tag(s) below error"
        sed 's/^/    /' "$work/out"
    else
        fail "$name: lintian reports errors:"$'\n'"$(cat "$work/out")"
    fi
    ! grep -q '^E: ' "$work/out" || fail "$name: lintian printed an error but succeeded"
done
finish
