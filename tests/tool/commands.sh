#!/bin/bash
# Exit statuses and messages of the hwid commands, as a table, plus input of
# any size and content: one line on standard error, status 2, bounded time
# and memory.
# Usage: commands.sh PATH-TO-hwid [ADDRESS-SPACE-KIB]
# The address-space bound is 256 MiB unless given (an emulator running hwid
# needs its own room beside it).
set -uo pipefail
hwid=$1 address_space_kib=${2:-262144}
here=$(cd "$(dirname "$0")" && pwd)
vectors=$here/../vectors/records.tsv
identity_vectors=$here/../vectors/identities.tsv
identity_match_vectors=$here/../vectors/identity-matches.tsv
. "$here/../lib/assert.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset HWID_KEY

# The identity of the named vector in the shared vector file.
vector() { awk -F'\t' -v name="$1" '$1 == name { print $3 }' "$vectors"; }

K=HWIDSCRAMBLEKEY7XQZ
K2=QWERTYUIOPASDFGHJK5
NONE=$(vector "no parts")
FOUR=$(vector "four MACs, no drives")
ONE_ONE=$(vector "one MAC, one drive")
LONGEST=$(vector "longest record, 188 bytes")
OTHER=$(vector "another key")
AMBIGUOUS=$(vector "serial holding ; that several splits fit")
# Machine identities: the named vector of identities.tsv, and A and B of
# the named case of identity-matches.tsv.
identity() { awk -F'\t' -v name="$1" '$1 == name { print $2 }' "$identity_vectors"; }
match_case() { awk -F'\t' -v name="$1" -v field="$2" '$1 == name { print $field }' "$identity_match_vectors"; }
EVERY=$(identity "every kind, one hash in two kinds")
COMPOSED=$(identity "a composed identity")
REPLACED_A=$(match_case "a network card replaced" 2)
REPLACED_B=$(match_case "a network card replaced" 3)
CLONE_B=$(match_case "a clone shares only the machine id" 3)
CLONE_A=$(match_case "a clone shares only the machine id" 2)
for v in NONE FOUR ONE_ONE LONGEST OTHER AMBIGUOUS EVERY COMPOSED REPLACED_A REPLACED_B CLONE_A CLONE_B; do
    [ -n "${!v}" ] || { echo "FAIL: vector for $v not found in $vectors"; exit 1; }
done
BAD_KEY="bad key: a key is 19 characters, upper-case letters A-Z and exactly one digit"
TOO_MUCH="too long: more than 4096 bytes of input, but an identity has at most 376 hexadecimal digits"
# repeat TEXT N: TEXT N times over.
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
# A hostile value near the kernel's limit for one argument (128 KiB), and how
# an error line quotes it: the first 64 bytes and the length.
HOSTILE=$(head -c 131000 /dev/zero | tr '\0' '\377')
HOSTILE_QUOTED="\"$(repeat '\xFF' 64)\"... (131000 bytes)"

stdin=/dev/null   # standard input of the next row

# run ARGS...: runs hwid with $stdin, bounded in time (10 s) and address
# space, leaving status, out and err.
run() {
    ( ulimit -v "$address_space_kib"; exec timeout 10 "$hwid" "$@" ) <"$stdin" >"$work/out" 2>"$work/err"
    status=$?
    stdin=/dev/null
}

# fail_run MESSAGE: a failed check of the last run, with what hwid printed.
fail_run() {
    fail "$*
  stdout: $(head -c 600 "$work/out")
  stderr: $(head -c 600 "$work/err")"
}

# succeeds STATUS TEXT ARGS...: exits STATUS, TEXT among the lines of
# standard output, nothing on standard error.
succeeds() {
    local want=$1 text=$2; shift 2
    run "$@"
    if [ "$status" -ne "$want" ]; then fail_run "hwid $* exited $status, expected $want"
    elif [ -s "$work/err" ]; then fail_run "hwid $* wrote to standard error"
    elif ! grep -qxF -- "$text" "$work/out"; then fail_run "hwid $*: no output line '$text'"
    fi
}

# fails STATUS MESSAGE ARGS...: exits STATUS with exactly the one line
# MESSAGE on standard error and nothing on standard output.
fails() {
    local want=$1 message=$2; shift 2
    run "$@"
    if [ "$status" -ne "$want" ]; then fail_run "hwid $* exited $status, expected $want"
    elif [ -s "$work/out" ]; then fail_run "hwid $* wrote to standard output"
    elif [ "$(cat "$work/err")" != "$message" ] || [ "$(wc -l <"$work/err")" -ne 1 ]; then
        fail_run "hwid $*: expected the one line '$message'"
    fi
}

# --- the table --------------------------------------------------------------
succeeds 0 "hwid $HWID_TEST_VERSION" --version
succeeds 0 "Usage: hwid COMMAND [OPTIONS]" --help
succeeds 0 "Usage: hwid show [--record | --json | --machine-identity [--json]]" show --help
succeeds 0 "Usage: hwid decode [IDENTITY | -] [--key KEY] [--json]" decode --help
succeeds 0 "Usage: hwid match A B [--require POLICY] [--key KEY]" match --help
succeeds 0 "Usage: hwid probe [--json]" probe --help
fails 2 "hwid: no command given (see 'hwid --help')"
fails 2 "hwid: unknown command; the commands are show, decode, match and probe (see 'hwid --help')" frobnicate

succeeds 0 "MAC addresses: 0" decode --key $K "$NONE"
succeeds 0 "  0A:F0:12:34:56:78" decode --key $K "$FOUR"
succeeds 0 "  00:00:00:00:00:00" decode --key=$K "$FOUR"
succeeds 0 "drive serials: 6" decode --key $K "$LONGEST"
succeeds 0 '  "    1234 5678 90AB  " (20 bytes)' decode "$LONGEST" --key $K
succeeds 0 '{"length":10,"record":"MAC: HDD: ","macs":[],"serials":[]}' decode --json --key $K "$NONE"
succeeds 0 '{"length":44,"record":"MAC: 0AF012345678;HDD: QM00001             ;","macs":["0A:F0:12:34:56:78"],"serials":["QM00001             "]}' decode --json --key $K "$ONE_ONE"
HWID_KEY=$K2 succeeds 0 "  F0:0A:0B:0C:0D:0E" decode "$OTHER"
HWID_KEY=$K2 succeeds 0 "  0A:F0:12:34:56:78" decode --key $K "$FOUR"
printf '%s\n' "$FOUR" >"$work/four.txt"; stdin=$work/four.txt
succeeds 0 "MAC addresses: 4" decode --key $K -
printf '%s\r\n' "$FOUR" >"$work/four-crlf.txt"; stdin=$work/four-crlf.txt
succeeds 0 "MAC addresses: 4" decode --key $K
fails 2 "hwid decode: odd length: 3 hexadecimal digits, but every byte takes two" decode --key $K ABC
fails 2 "hwid decode: the character at position 3 is not an upper-case hexadecimal digit (lower-case digits are not accepted)" decode --key $K 05a6
fails 2 "hwid decode: the character at position 1 is not an upper-case hexadecimal digit" decode --key $K " 0516"
fails 2 "hwid decode: does not decode to an identity record: wrong key?" decode --key $K2 "$FOUR"
HWID_KEY=$K2 fails 2 "hwid decode: does not decode to an identity record: wrong key?" decode "$FOUR"
fails 2 "hwid decode: $BAD_KEY" decode --key hwidscramblekey7xqz "$FOUR"
fails 2 "hwid decode: $BAD_KEY" decode --key= "$FOUR"
HWID_KEY=SHORT fails 2 "hwid decode: $BAD_KEY" decode "$FOUR"
fails 2 "hwid decode: ambiguous drive list: its entries can be split at \";\" in more than one way (a serial holds \";\")" decode --key $K "$AMBIGUOUS"
fails 2 "hwid decode: truncated: the record ends after 12 bytes, inside the MAC list" decode --key $K "${FOUR:0:24}"
fails 2 "hwid decode: empty input: an identity is hexadecimal text" decode --key $K ""
fails 2 "hwid decode: empty input: an identity is hexadecimal text" decode --key $K
fails 2 "hwid decode: unknown option \"--bogus\" (see 'hwid decode --help')" decode --bogus
fails 2 "hwid decode: option --key needs a value (see 'hwid decode --help')" decode "$FOUR" --key
fails 2 "hwid decode: unknown option \"---$(repeat '\xFF' 61)\"... (131003 bytes) (see 'hwid decode --help')" decode "---$HOSTILE"
fails 2 "hwid decode: unknown option \"--bogus=$(repeat '\xFF' 56)\"... (131008 bytes) (see 'hwid decode --help')" decode "--bogus=$HOSTILE"
fails 2 "hwid decode: unknown option \"--$(repeat A 62)\" (see 'hwid decode --help')" decode "--$(repeat A 62)"
fails 2 "hwid decode: unknown option \"--$(repeat A 62)\"... (65 bytes) (see 'hwid decode --help')" decode "--$(repeat A 63)"
fails 2 "hwid decode: takes one identity, got 2 operands" decode "$FOUR" "$FOUR"

succeeds 0 "match: 4 of 4 parts of A are in B; --require most needs more than half" match --key $K "$FOUR" "$LONGEST"
succeeds 0 "match: 4 of 4 parts of A are in B; --require all needs every one" match --key $K "$FOUR" "$LONGEST" --require all
succeeds 1 "no match: 4 of 10 parts of A are in B; --require most needs more than half" match --key $K "$LONGEST" "$FOUR"
succeeds 0 "match: 4 of 10 parts of A are in B; --require any needs at least one" match --key $K --require any "$LONGEST" "$FOUR"
succeeds 1 "no match: 4 of 10 parts of A are in B; --require all needs every one" match --key $K --require=all "$LONGEST" "$FOUR"
succeeds 0 'HDD "QM00001             "  in both' match --key $K "$ONE_ONE" "$LONGEST"
succeeds 1 'MAC F0:0A:0B:0C:0D:0E  new in B' match --key $K "$ONE_ONE" "$FOUR"
succeeds 1 'HDD "QM00001             "  missing from B' match --key $K "$ONE_ONE" "$FOUR"
succeeds 1 "no match: 0 of 0 parts of A are in B; --require any needs at least one" match --key $K --require any "$NONE" "$NONE"
stdin=$work/four.txt
succeeds 0 "match: 4 of 4 parts of A are in B; --require most needs more than half" match --key $K - "$LONGEST"
fails 2 "hwid match: B: odd length: 3 hexadecimal digits, but every byte takes two" match --key $K "$FOUR" ABC
fails 2 "hwid match: A: does not decode to an identity record: wrong key?" match --key $K2 "$FOUR" "$OTHER"
fails 2 "hwid match: --require takes any, most or all, not \"half\"" match --require half "$FOUR" "$FOUR"
fails 2 "hwid match: --require takes any, most or all, not $HOSTILE_QUOTED" match --require "$HOSTILE" "$FOUR" "$FOUR"
fails 2 "hwid match: needs two identities, A and B, got 1" match "$FOUR"
fails 2 "hwid match: only one of A and B can come from standard input" match - -

# Machine identities need no key: a wrong one changes nothing.
succeeds 0 "machine identity: version 1, 5 parts" decode "$COMPOSED"
succeeds 0 "network address: 2" decode --key $K2 "$COMPOSED"
succeeds 0 "  ${COMPOSED:(-26)}" decode "$COMPOSED"
succeeds 0 "machine identity: version 1, 0 parts" decode hwid1
succeeds 0 "{\"identity\":\"$EVERY\",\"version\":1,\"parts\":[{\"kind\":\"network address\",\"hash\":\"$(repeat a 26)\"},{\"kind\":\"network address\",\"hash\":\"$(repeat b 25)a\"},{\"kind\":\"disk serial\",\"hash\":\"$(repeat a 26)\"},{\"kind\":\"machine id\",\"hash\":\"$(repeat c 25)a\"}]}" decode --json "$EVERY"
succeeds 0 '{"identity":"hwid1","version":1,"parts":[]}' decode --json hwid1
printf '%s\n' "$COMPOSED" >"$work/composed.txt"; stdin=$work/composed.txt
succeeds 0 "disk serial: 2" decode
fails 2 "hwid decode: version 2 of the machine identity is not known here: this decoder reads version 1" decode hwid2
fails 2 "hwid decode: part 2 (disk serial) repeats the part before it" decode "hwid1.d-$(repeat a 26).d-$(repeat a 26)"
fails 2 "hwid decode: too long: 131005 characters, but a machine identity has at most 1890" decode "hwid1$HOSTILE"
fails 2 "hwid decode: not a machine identity: it does not start with \"hwid1\"" decode $'hwid1\xff'

succeeds 0 "match: 3 of 4 parts of A are in B; --require most needs more than half" match "$REPLACED_A" "$REPLACED_B"
succeeds 1 "no match: 3 of 4 parts of A are in B; --require all needs every one" match --require all "$REPLACED_A" "$REPLACED_B"
succeeds 0 "match: 3 of 4 parts of A are in B; --require 3 needs at least 3" match --require 3 "$REPLACED_A" "$REPLACED_B"
succeeds 0 "network address $(repeat e 25)a  added in B" match "$REPLACED_A" "$REPLACED_B"
succeeds 0 "network address $(repeat b 25)a  missing from B" match "$REPLACED_A" "$REPLACED_B"
succeeds 0 "network address: 1 in both, 1 missing from B, 1 added in B" match "$REPLACED_A" "$REPLACED_B"
succeeds 0 "machine id $(repeat c 25)a  in both" match --require any "$CLONE_A" "$CLONE_B"
succeeds 1 "no match: 1 of 3 parts of A are in B; --require two needs at least 2" match --require two "$CLONE_A" "$CLONE_B"
succeeds 1 "disk serial: 0 in both, 1 missing from B, 1 added in B" match --require two "$CLONE_A" "$CLONE_B"
succeeds 1 "no match: 0 of 0 parts of A are in B; --require any needs at least 1" match --require any hwid1 hwid1
stdin=$work/composed.txt
succeeds 0 "match: 5 of 5 parts of A are in B; --require all needs every one" match --require all - "$COMPOSED"
fails 2 "hwid match: A is a machine identity and the other an identity record: only identities of one form can be compared" match "$COMPOSED" "$FOUR"
fails 2 "hwid match: B is a machine identity and the other an identity record: only identities of one form can be compared" match --key $K "$FOUR" "$COMPOSED"
fails 2 "hwid match: --require: a policy is any, two, most, all or a number of parts from 1 to 65, not \"0\"" match --require 0 "$COMPOSED" "$COMPOSED"
fails 2 "hwid match: --require: a policy is any, two, most, all or a number of parts from 1 to 65, not $HOSTILE_QUOTED" match --require "$HOSTILE" "$COMPOSED" "$COMPOSED"
fails 2 "hwid match: B: part 1: character 7 is not a kind of part (n, d or m)" match "$COMPOSED" "hwid1.x"

fails 2 "hwid show: --record and --json exclude each other" show --record --json
fails 2 "hwid show: --record and --machine-identity exclude each other" show --record --machine-identity
HWID_APPLICATION_KEY=short fails 2 "hwid show: bad application key in HWID_APPLICATION_KEY: 5 bytes, but a key has 16 to 256" show --machine-identity
fails 2 "hwid show: takes no operands (see 'hwid show --help')" show extra
fails 2 "hwid show: unknown option \"--key\" (see 'hwid show --help')" show --key $K
succeeds 0 "Interfaces the identity reads:" probe
fails 2 "hwid probe: unknown option \"-x\" (see 'hwid probe --help')" probe -x

# --- show: the identity under the default key decodes to the record ----------
run show
identity=$(cat "$work/out")
[[ $status -eq 0 && $identity =~ ^([0-9A-F]{2}){10,188}$ ]] || fail_run "hwid show printed '$identity'"
run show --record
record_line=$(head -n 1 "$work/out")
succeeds 0 "$record_line" decode "$identity"
HWID_KEY= succeeds 0 "$record_line" decode "$identity"
HWID_KEY=$K2 succeeds 0 "$record_line" decode "$identity" --key "$HWID_TEST_KEY"
run show --json
grep -qF "{\"identity\":\"$identity\"," "$work/out" || fail_run "hwid show --json lacks the identity"

# --- show --machine-identity: what decodes, the same as text and as JSON ----
export HWID_APPLICATION_KEY="an application key for the tests"
run show --machine-identity
machine_identity=$(cat "$work/out")
[[ $status -eq 0 && $machine_identity =~ ^hwid1(\.n-[a-z2-7]{26})*(\.d-[a-z2-7]{26})*(\.m-[a-z2-7]{26})?$ ]] \
    || fail_run "hwid show --machine-identity printed '$machine_identity'"
run decode "$machine_identity"
[ "$status" -eq 0 ] || fail_run "hwid decode refused hwid show's machine identity '$machine_identity'"
run show --machine-identity --json
grep -qF "{\"identity\":\"$machine_identity\",\"version\":1," "$work/out" \
    || fail_run "hwid show --machine-identity --json lacks the identity"
HWID_APPLICATION_KEY="another application key, as long" run show --machine-identity
[ "$machine_identity" = hwid1 ] || [ "$(cat "$work/out")" != "$machine_identity" ] \
    || fail "another application key gave the same machine identity"
unset HWID_APPLICATION_KEY

# --- any size, any bytes: one line, status 2, bounded time and memory -------
head -c 10485760 /dev/urandom >"$work/random"; stdin=$work/random
fails 2 "hwid decode: $TOO_MUCH" decode -
head -c 10485760 /dev/zero | tr '\0' A >"$work/digits"; stdin=$work/digits
fails 2 "hwid decode: $TOO_MUCH" decode -
stdin=$work/digits
fails 2 "hwid match: A: $TOO_MUCH" match - "$FOUR"
stdin=/dev/zero
fails 2 "hwid decode: $TOO_MUCH" decode -
stdin=/dev/urandom
fails 2 "hwid decode: $TOO_MUCH" decode
head -c 4096 "$work/digits" >"$work/4096"; stdin=$work/4096
fails 2 "hwid decode: too long: 4096 hexadecimal digits, but an identity has at most 376" decode --key $K
head -c 378 "$work/digits" >"$work/378"; stdin=$work/378
fails 2 "hwid decode: too long: 378 hexadecimal digits, but an identity has at most 376" decode --key $K
for round in 1 2 3 4 5 6 7 8; do
    # Arguments cannot hold zero bytes; a leading "-" makes it an option.
    argument=$(head -c 100000 /dev/urandom | tr -d '\0')
    run decode --key $K "x$argument"
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] \
        || fail_run "random argument, round $round: status $status"
    run decode "-$argument"
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] \
        || fail_run "random option, round $round: status $status"
    head -c 4000 /dev/urandom >"$work/chunk"; stdin=$work/chunk
    run match --key $K - "$FOUR"
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail_run "random A, round $round: status $status"
    run decode "hwid1.$argument"
    [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] \
        || fail_run "random machine identity, round $round: status $status"
done

# --- output that cannot be written -------------------------------------------
# File descriptor 8: a pipe without a reader, so that every write fails with
# EPIPE at once. The fifo's write end is opened while a descriptor for both
# ends holds it open, and that one is closed. File descriptor 9: a full disk.
mkfifo "$work/fifo"
exec 7<>"$work/fifo" 8>"$work/fifo" 7<&- 9>/dev/full

# cannot_write FD ARGS...: with standard output on FD, hwid ARGS exits 3 with
# the one line that says so.
cannot_write() {
    local fd=$1; shift
    "$hwid" "$@" >&"$fd" 2>"$work/err"
    status=$?
    [ "$status" -eq 3 ] && [ "$(cat "$work/err")" = "hwid: cannot write the output" ] \
        || fail_run "hwid $* to descriptor $fd: status $status, $(cat "$work/err")"
}
for fd in 8 9; do
    cannot_write $fd decode --key $K "$FOUR"
    cannot_write $fd decode --json --key $K "$LONGEST"
    cannot_write $fd --help
    cannot_write $fd --version
    cannot_write $fd match --help
    cannot_write $fd match --key $K "$FOUR" "$LONGEST"
    cannot_write $fd match --key $K "$LONGEST" "$FOUR"
    cannot_write $fd decode --json "$COMPOSED"
    cannot_write $fd match "$REPLACED_A" "$REPLACED_B"
    cannot_write $fd show
    cannot_write $fd show --json
    HWID_APPLICATION_KEY="an application key for the tests" cannot_write $fd show --machine-identity
    cannot_write $fd probe
done
exec 8>&- 9>&-

finish
