# shellcheck shell=sh
# hwid_hex TEXT: the bytes of TEXT as upper-case hexadecimal digits, two to
# a byte and nothing between them, the form in which the JVM check takes
# the record it expects (source this file; busybox sh can too).
hwid_hex() {
    printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F
}
