# shellcheck shell=sh
# The assertions that the test scripts share (source this file). A check
# that fails prints "FAIL: ..." on standard error and is counted, and the
# script goes on to its next check; finish then ends the script with the
# verdict of all of them. Plain sh (and local), so that busybox sh can
# source it too.

failures=0

# fail MESSAGE: one check failed.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# finish: exits 1 when any check failed, else 0.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# has_line FILE LINE: FILE holds LINE as one of its lines, exactly.
has_line() {
    grep -qxF -- "$2" "$1" || fail "no line '$2' in: $(cat "$1")"
}

# has_text FILE TEXT: TEXT appears somewhere in FILE.
has_text() {
    grep -qF -- "$2" "$1" || fail "no '$2' in: $(cat "$1")"
}

# lacks FILE TEXT: TEXT appears nowhere in FILE.
lacks() {
    ! grep -qF -- "$2" "$1" || fail "unexpected '$2' in: $(cat "$1")"
}

# expect_contains NAME TEXT WANTED...: each WANTED appears in TEXT.
expect_contains() {
    local name=$1 text=$2 wanted
    shift 2
    for wanted in "$@"; do
        case $text in
            *"$wanted"*) ;;
            *) fail "$name: output lacks '$wanted'; it was:
$text" ;;
        esac
    done
}
