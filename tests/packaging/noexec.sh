#!/bin/bash
# A temporary directory on a file system mounted noexec (a tmpfs in a private
# mount namespace): extraction fails with the noexec hint and leaves nothing
# behind; org.hwid.hid.tmpdir naming a good directory then works, with
# java.io.tmpdir still on the noexec file system.
#
# Usage: netns-fixture.sh noexec.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ -n "${HWID_EXPECTED_RECORD:-}" ] || hwid_unmet "run through tests/lib/netns-fixture.sh"
hwid_require_root "mounts a tmpfs in a private mount namespace"
hwid_require_command unshare "Debian package util-linux"

# The tmpfs is mounted in a mount namespace of its own, which ends with the
# checks, and the scratch directory is removed out here, where it is no
# mount point: unmounting by hand failed now and then with EBUSY after
# every check had passed, and whatever still holds the mount when the
# checks end cannot stop the removal.
if [ "${HWID_NOEXEC_INSIDE:-}" != yes ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    HWID_NOEXEC_INSIDE=yes HWID_NOEXEC_WORK=$work unshare --mount --propagation private -- "$0" "$@" || status=$?
    exit "$status"
fi

work=$HWID_NOEXEC_WORK
mkdir "$work/noexec" "$work/good" "$work/empty"
mount -t tmpfs -o noexec,mode=1777 hwid-noexec "$work/noexec"

for arch in i386 amd64; do
    options=(-Djava.io.tmpdir="$work/noexec" -Djava.library.path="$work/empty")
    if output=$(check "$arch" "$HWID_RELEASE_JAR" "${options[@]}" -- identity); then
        fail "$arch: loaded from a noexec directory:"$'\n'"$output"
    else
        expect_contains "$arch, noexec" "$output" "3. the library inside the jar, copied to $work/noexec/hwid-" \
            "failed to map segment from shared object" \
            "cause: java.lang.UnsatisfiedLinkError: $work/noexec/hwid-" \
            "[hint: $work/noexec is probably on a file system mounted noexec; set -Dorg.hwid.hid.tmpdir to a directory where programs may run]"
    fi
    expect_empty_dir "$arch, noexec" "$work/noexec"

    output=$(check "$arch" "$HWID_RELEASE_JAR" "${options[@]}" -Dorg.hwid.hid.tmpdir="$work/good" -- identity) \
        || fail "$arch: org.hwid.hid.tmpdir=$work/good did not help:"$'\n'"$output"
    expect_record "$arch, org.hwid.hid.tmpdir" "$output"
    [[ "$(mapped_libraries "$output")" == "$work/good/hwid-"*"/libhwid.so (deleted)" ]] \
        || fail "$arch: not loaded from $work/good:"$'\n'"$output"
    expect_empty_dir "$arch, org.hwid.hid.tmpdir" "$work/good"
done
finish
