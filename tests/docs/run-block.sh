#!/bin/bash
# Runs one marked block of a page (tests/docs/blocks.awk) as a reader would
# paste it: from the checkout root, in the shell its fence names (sh is
# dash on Debian; bash for a transcript or a fence that names none), with a
# fresh home directory that holds the page's file blocks, with the release
# build's tool on PATH, as if the hwid package were installed. A script must succeed; a
# transcript ("$ command" lines, then their output) runs its commands in one
# shell after the variables the page set before. What the block shows as
# output must be what it prints; in it, "…" stands for text that varies from
# machine to machine, and a line holding "…" alone for any number of lines.
#
# Usage: run-block.sh PAGE NAME NEEDS...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/require.sh"
page=$1 name=$2
shift 2
for need in "$@"; do
    case "$need" in
        release) hwid_require_file "$HWID_RELEASE_JAR" "the release build" ;;
        root) hwid_require_root "the block runs as root" ;;
        # The fixture itself is the test's command; here it must be in force.
        fixture) [ -n "${HWID_EXPECTED_MACS:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh" ;;
        *) echo "FAIL: $page: block $name needs \"$need\", which this test does not know" >&2; exit 1 ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/block" "$work/home"
awk -v mode=extract -v name="$name" -v dir="$work/block" -f "$here/blocks.awk" "$HWID_SOURCE_DIR/$page"
[ -s "$work/block/block" ] || { echo "FAIL: $page has no runnable block $name" >&2; exit 1; }
[ ! -d "$work/block/files" ] || cp -r "$work/block/files/." "$work/home/"

# The shell the block runs in: a transcript's commands with their output
# left out, after the page's variables.
script=$work/script.sh
{
    echo "set -e"
    [ ! -f "$work/block/variables" ] || cat "$work/block/variables"
    if [ "$(cat "$work/block/kind")" = transcript ]; then
        echo 'set +e'
        sed -n 's/^\$ //p' "$work/block/block"
    else
        cat "$work/block/block"
    fi
} >"$script"

shell=bash
[ "$(cat "$work/block/shell")" != sh ] || shell=sh
status=0
actual=$(cd "$HWID_SOURCE_DIR" && HOME=$work/home PATH=${HWID_X86_64_BUILD_DIR:+$HWID_X86_64_BUILD_DIR/tools:}$PATH "$shell" "$script" 2>&1) \
    || status=$?
if [ ! -f "$work/block/expected" ]; then
    [ "$status" -eq 0 ] || { printf 'FAIL: %s %s exits with %s:\n%s\n' "$page" "$name" "$status" "$actual" >&2; exit 1; }
    echo "PASS: $page $name runs"
    exit 0
fi

# decode_identities KEY OTHER_KEY: prints its input with every identity (a
# run of 20 or more upper-case hex digits) that decodes with KEY, else with
# OTHER_KEY, replaced by the record it stands for.
decode_identities() {
    local line rest token record
    while IFS= read -r line || [ -n "$line" ]; do
        rest=$line
        line=
        while [[ $rest =~ ^(.*[^0-9A-Za-z]|)([0-9A-F]{20,})([^0-9A-Za-z].*|)$ ]]; do
            token=${BASH_REMATCH[2]}
            record=$("$HWID_X86_64_BUILD_DIR/tools/hwid" decode --key "$1" "$token" 2>/dev/null \
                || "$HWID_X86_64_BUILD_DIR/tools/hwid" decode --key "$2" "$token" 2>/dev/null) \
                && token="(the identity of ${record%%$'\n'*})"
            line=$token${BASH_REMATCH[3]}$line
            rest=${BASH_REMATCH[1]}
        done
        printf '%s\n' "$rest$line"
    done
}

# The pages show the identities that the default scramble key gives. A build
# with another key gives others for the same records, so there each identity
# on either side stands for its record, decoded with the key it was made
# with; with the default key the identities must be the ones shown.
expected=$work/block/expected
if [ "$HWID_BUILD_KEY" != "$HWID_DEFAULT_KEY" ]; then
    decode_identities "$HWID_DEFAULT_KEY" "$HWID_BUILD_KEY" <"$work/block/expected" >"$work/block/expected-records"
    expected=$work/block/expected-records
    actual=$(decode_identities "$HWID_BUILD_KEY" "$HWID_DEFAULT_KEY" <<<"$actual")
fi

# The shown output as a pattern: every character literal but "…".
pattern=
while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*…[[:space:]]*$ ]]; then
        pattern+='*'
        continue
    fi
    escaped=$(printf '%s' "$line" | LC_ALL=C.UTF-8 sed 's/[^[:alnum:] ]/\\&/g')
    pattern+=${escaped//\\…/*}$'\n'
done <"$expected"
pattern=${pattern%$'\n'}
if [[ "$actual" == $pattern ]]; then
    echo "PASS: $page $name prints what it shows"
    exit 0
fi
printf 'FAIL: %s %s: what it prints differs from what the page shows (exit status %s):\n' "$page" "$name" "$status" >&2
diff "$expected" <(printf '%s\n' "$actual") >&2 || true
exit 1
