#!/bin/bash
# Extraction under a base directory that another user could change. Two
# throwaway users: the victim runs the JVM, the attacker runs
# rename-attacker.c on the base, which swaps the victim's private directory
# for its own and the library in it for mark-library.c. A base the attacker
# can rename entries in (world-writable, the attacker's own sticky
# directory, a symbolic link to one, a directory inside the attacker's) and
# a symbolic link the attacker owns are refused before anything is created,
# with the loader's line saying why; a root-owned sticky base and the
# victim's own directory load under any umask while the attacker tries.
# The mark library must never be loaded.
#
# Usage: foreign-base.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
hwid_require_root "creates two throwaway users and runs a JVM as one of them"
start_with_two_users "$arch"
attacker_base=
cc -O2 -Wall -Wextra -Werror -o "$work/rename-attacker" "$here/rename-attacker.c"
chmod 0755 "$work/rename-attacker"

bases=$work/bases
# directory | owner | mode
for entry in "open|root|0777" "sticky|root|1777" "attackers-sticky|$attacker|1777" \
    "victims|$victim|0700" "attackers|$attacker|0755" "attackers/victims|$victim|0700"; do
    IFS='|' read -r directory owner mode <<<"$entry"
    mkdir "$bases/$directory"
    chown "$owner" "$bases/$directory"
    chmod "$mode" "$bases/$directory"
done
ln -s open "$bases/link-to-open"
ln -s victims "$bases/attackers-link"
chown -h "$attacker" "$bases/attackers-link"

# as_victim UMASK BASE: runs LoaderCheck as the victim, extracting under BASE.
as_victim() {
    (cd "$work" && runuser -u "$victim" -- sh -c 'umask "$0" && exec "$@"' "$1" \
        "$(java_home "$arch")/bin/java" -XX:-UsePerfData -Dhwid.key="$HWID_KEY" -Djava.io.tmpdir="$2" \
        -Djava.library.path="$work/empty" -cp "$work/hwid.jar:$work/loader-check.jar" LoaderCheck identity 2>&1)
}

# start_attacker DIRECTORY: the attacker watches DIRECTORY until stop_attacker.
start_attacker() {
    : >"$work/attack.log"
    runuser -u "$attacker" -- "$work/rename-attacker" "$1" "$work/mark.so" 280 >"$work/attack.log" 2>&1 &
    attacker_runner=$!
    attacker_base=$1
    # It is watching once it says so, however long a busy machine takes to
    # start it.
    until grep -q '^watching' "$work/attack.log"; do
        if ! kill -0 "$attacker_runner" 2>/dev/null; then
            fail "the attacker did not start on $1:"$'\n'"$(cat "$work/attack.log")"
            attacker_runner=
            return 1
        fi
        sleep 0.1
    done
}

# stop_attacker: the attacker ends once it has dealt with every directory
# made so far (rename-attacker.c); its log is then complete.
stop_attacker() {
    mkdir "$attacker_base/.stop"
    wait "$attacker_runner" || fail "the attacker did not stop cleanly on $attacker_base:"$'\n'"$(cat "$work/attack.log")"
    attacker_runner=
    rmdir "$attacker_base/.stop"
}

# The sticky bit's refusal, as a step of its own that no timing can change:
# a directory of the victim's in root's sticky base stays there until the
# attacker has tried it, and its rename is refused with EPERM.
start_attacker "$bases/sticky"
runuser -u "$victim" -- mkdir -m 0700 "$bases/sticky/hwid-victims-own"
stop_attacker
attack=$(grep -v '^watching as pid ' "$work/attack.log" || true)
wanted=$'saw hwid-victims-own\nrename hwid-victims-own: Operation not permitted\nstopped'
[ "$attack" = "$wanted" ] \
    || fail "the sticky directory: the attacker's rename of the victim's directory should fail with EPERM:"$'\n'"$attack"
[ "$(stat -c %U "$bases/sticky/hwid-victims-own" 2>&1)" = "$victim" ] \
    || fail "the sticky directory: the victim's directory was not left in place"
rm -rf "$bases/sticky/hwid-victims-own"

hint="[hint: other users could replace the library before it is loaded; use a directory of your own (-Dorg.hwid.hid.tmpdir=DIR) or -Dorg.hwid.hid.library.path=FILE]"
refused="3. the library inside the jar: refused the base directory"
not_ours="neither root nor this user (uid $victim_uid)"
# name | base | runs under attack (0: no attacker) | umask | "loads" or what the refusal says
cases=(
    "world-writable|$bases/open|3|022|$refused $bases/open: $bases/open is writable by other users and not sticky (mode 0777)"
    "the attacker's sticky directory|$bases/attackers-sticky|3|022|$refused $bases/attackers-sticky: $bases/attackers-sticky is owned by uid $attacker_uid, $not_ours"
    "a link to a world-writable one|$bases/link-to-open|3|022|$refused $bases/link-to-open: $bases/open is writable by other users and not sticky (mode 0777)"
    "the attacker's link to the victim's directory|$bases/attackers-link|0|022|$refused $bases/attackers-link: the symbolic link $bases/attackers-link is owned by uid $attacker_uid, $not_ours"
    "the victim's directory inside the attacker's|$bases/attackers/victims|0|022|$refused $bases/attackers/victims: $bases/attackers is owned by uid $attacker_uid, $not_ours"
    "root's sticky directory, umask 022|$bases/sticky|1|022|loads"
    "root's sticky directory, umask 077|$bases/sticky|1|077|loads"
    "root's sticky directory, umask 0377|$bases/sticky|1|0377|loads"
    "the victim's own directory, umask 0377|$bases/victims|0|0377|loads"
    "/tmp, umask 0377|/tmp|0|0377|loads"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name base runs mask wanted <<<"$entry"
    real_base=$(readlink -f "$base")
    attacked=$runs
    if [ "$runs" -eq 0 ]; then
        runs=1
    else
        start_attacker "$real_base" || continue
    fi
    [ "$wanted" = loads ] || wanted="$wanted $hint"
    for ((run = 1; run <= runs; run++)); do
        output=$(as_victim "$mask" "$base") && status=0 || status=$?
        expect_load_outcome "$name" "$wanted" "$status" "$output" "$real_base" \
            "cause: org.hwid.hid.PrivateDirectory\$UnsafeBaseException: "
        [ ! -e "$mark" ] || fail "$name: the victim loaded the attacker's library (run $run)"
        rm -f "$mark"
    done
    if [ "$attacked" -gt 0 ]; then
        stop_attacker
        attack=$(cat "$work/attack.log")
        if [ "$wanted" = loads ]; then
            # The attacker saw each private directory and could not move it:
            # the sticky bit refused the rename (shown above), or, when the
            # attacker ran late, the victim had already removed it. Whichever
            # came first, the mark library was never loaded.
            [ "$(grep -c '^saw hwid-' <<<"$attack")" -eq "$attacked" ] \
                && [ "$(grep -cE '^rename hwid-[^:]*: (Operation not permitted|No such file or directory)$' <<<"$attack")" -eq "$attacked" ] \
                || fail "$name: the attacker should have seen and failed to move every directory:"$'\n'"$attack"
        else
            ! grep -q '^saw ' <<<"$attack" || fail "$name: a directory was made in the refused base:"$'\n'"$attack"
        fi
    fi
    [ "$real_base" = /tmp ] || expect_empty_dir "$name" "$real_base"
done
finish
