# Shared guards for test tiers that need root or a tool (source this file).
# A missing requirement skips the test (exit 77, ctest's SKIP_RETURN_CODE)
# on a developer's machine, and fails it under CI=true, where every tier
# must run.

hwid_unmet() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 (CI=true: this tier must run)" >&2
        exit 1
    fi
    echo "SKIP: $1" >&2
    exit 77
}

hwid_require_root() {
    [ "$(id -u)" -eq 0 ] || hwid_unmet "needs root: ${1:-creates a private network namespace}"
}

hwid_require_command() {
    command -v "$1" >/dev/null 2>&1 || hwid_unmet "needs the command '$1'${2:+ ($2)}"
}

hwid_require_file() {
    [ -e "$1" ] || hwid_unmet "needs $1${2:+ ($2)}"
}
