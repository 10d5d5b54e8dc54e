#!/bin/bash
# Extraction under a base that a local attacker controls in ways an owner
# check alone does not see. Two throwaway users: the victim runs the JVM.
#  - A symbolic link owned by root in the attacker's directory, pointing at
#    the victim's own directory: the attacker swaps it with a link of its own
#    (link-swapper.c, renameat2 RENAME_EXCHANGE) that points at another of
#    the victim's directories. The base is refused whenever the JVM looks,
#    without the attacker running and while it swaps, with the same line,
#    and nothing is made in either directory.
#  - A FUSE file system that the attacker mounts with allow_other
#    (lying-fs.c; user_allow_other and /dev/fuse granted to users in a private
#    mount namespace) and
#    that reports the victim as the owner of everything: the base is refused
#    before anything is written there, and its planted library is never
#    loaded.
#
# Usage: hostile-base.sh i386|amd64
set -euo pipefail
. "$(dirname "$0")/lib.sh"
arch=$1
hwid_require_root "creates two throwaway users, mounts in a private mount namespace"
hwid_require_command unshare "Debian package util-linux"
hwid_require_command fusermount3 "Debian package fuse3"
hwid_require_file /usr/include/fuse3/fuse.h "Debian package libfuse3-dev"
hwid_require_file /dev/fuse "the kernel's FUSE device"

if [ "${HWID_HOSTILE_BASE_INSIDE:-}" != yes ]; then
    HWID_HOSTILE_BASE_INSIDE=yes exec unshare --mount --propagation private -- "$0" "$@"
fi

start_with_two_users "$arch"
cc -O2 -Wall -Wextra -Werror -o "$work/link-swapper" "$here/link-swapper.c"
# shellcheck disable=SC2046 # pkg-config's flags are split on purpose
cc -O2 -Wall -Wextra -Werror $(pkg-config --cflags fuse3) -o "$work/lying-fs" "$here/lying-fs.c" \
    $(pkg-config --libs fuse3)
chmod 0755 "$work/link-swapper" "$work/lying-fs"

# as_victim BASE: runs LoaderCheck as the victim, extracting under BASE.
as_victim() {
    (cd "$work" && runuser -u "$victim" -- "$(java_home "$arch")/bin/java" -XX:-UsePerfData \
        -Dhwid.key="$HWID_KEY" -Dorg.hwid.hid.tmpdir="$1" -cp "$work/hwid.jar:$work/loader-check.jar" \
        LoaderCheck identity 2>&1)
}

# expect_refused NAME BASE REASON HINT: the victim's JVM refuses BASE with
# the line REASON and HINT, and loads nothing planted.
expect_refused() {
    local output
    if output=$(as_victim "$2"); then
        fail "$1: loaded, but should have refused the base:"$'\n'"$output"
    else
        expect_contains "$1" "$output" \
            "1. the library inside the jar, extracted under -Dorg.hwid.hid.tmpdir=$2: refused the base directory $2: $3 $4" \
            "cause: org.hwid.hid.PrivateDirectory\$UnsafeBaseException: $3"
    fi
    [ ! -e "$mark" ] || fail "$1: the victim loaded the attacker's library"
    rm -f "$mark"
}

not_ours="neither root nor this user (uid $victim_uid)"
changeable_hint="[hint: other users could replace the library before it is loaded; use a directory of your own (-Dorg.hwid.hid.tmpdir=DIR) or -Dorg.hwid.hid.library.path=FILE]"

# The link: root's, in the attacker's directory, at the victim's directory;
# the attacker's own link beside it points at another of the victim's.
bases=$work/bases
mkdir -m 0755 "$bases/attackers"
chown "$attacker" "$bases/attackers"
mkdir -m 0700 "$bases/victims" "$bases/victims-other"
chown "$victim" "$bases/victims" "$bases/victims-other"
ln -s "$bases/victims" "$bases/attackers/roots-link"
runuser -u "$attacker" -- ln -s "$bases/victims-other" "$bases/attackers/attackers-link"
link_reason="the symbolic link $bases/attackers/roots-link lies in a directory that another user could change: $bases/attackers is owned by uid $attacker_uid, $not_ours"

expect_refused "root's link in the attacker's directory" "$bases/attackers/roots-link" "$link_reason" "$changeable_hint"
# The swapper announces itself after its first swap, and goes on until stopped.
runuser -u "$attacker" -- "$work/link-swapper" "$bases/attackers" roots-link attackers-link 120 \
    >"$work/swap.log" 2>&1 &
attacker_runner=$!
tries=0
until grep -q '^swapping' "$work/swap.log"; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] && kill -0 "$attacker_runner" 2>/dev/null \
        || { fail "the link swapper did not start:"$'\n'"$(cat "$work/swap.log")"; break; }
    sleep 0.1
done
for run in 1 2 3 4 5; do
    expect_refused "root's link in the attacker's directory, swapping (run $run)" "$bases/attackers/roots-link" \
        "$link_reason" "$changeable_hint"
done
kill "$(sed -n 's/^swapping as pid //p' "$work/swap.log")" 2>/dev/null || true
wait "$attacker_runner" || true
attacker_runner=
expect_empty_dir "the victim's directory" "$bases/victims"
expect_empty_dir "the victim's other directory" "$bases/victims-other"

# The FUSE file system, on what the attack needs and Debian does not grant by
# default, in this mount namespace alone: user_allow_other in /etc/fuse.conf,
# and a /dev/fuse that users may open.
printf 'user_allow_other\n' >"$work/fuse.conf"
mount --bind "$work/fuse.conf" /etc/fuse.conf
mknod -m 0666 "$work/fuse-device" c 10 229
mount --bind "$work/fuse-device" /dev/fuse
mkdir -m 0755 "$work/fuse"
chown "$attacker" "$work/fuse"
runuser -u "$attacker" -- "$work/lying-fs" "$victim_uid" "$work/mark.so" "$work/fuse" -f -s -o allow_other \
    >"$work/fuse.log" 2>&1 &
attacker_runner=$!
tries=0
until grep -qF " $work/fuse " /proc/self/mountinfo; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] && kill -0 "$attacker_runner" 2>/dev/null \
        || { fail "the FUSE file system did not mount:"$'\n'"$(cat "$work/fuse.log")"; break; }
    sleep 0.1
done
# The lie is in place: the kernel shows the victim as the owner of the attacker's mount.
[ "$(stat -c '%u %a' "$work/fuse")" = "$victim_uid 700" ] \
    || fail "the FUSE file system does not report the victim as its owner: $(stat -c '%u %a' "$work/fuse")"
expect_refused "the attacker's FUSE file system" "$work/fuse" \
    "$work/fuse is on a FUSE file system (fuse.lying-fs at $work/fuse) mounted by uid $attacker_uid, $not_ours, whose program reports its owners and modes" \
    "[hint: on this file system the owners and modes are what another user's program or a server reports, so their checks prove nothing; use a directory on a local file system (-Dorg.hwid.hid.tmpdir=DIR) or -Dorg.hwid.hid.library.path=FILE]"
! grep -q '^mkdir ' "$work/fuse.log" || fail "a directory was made on the attacker's file system:"$'\n'"$(cat "$work/fuse.log")"
finish
