#!/bin/bash
# Runs a command from a new clone of this checkout inside a fresh Debian 12
# root, the way it runs on a new machine: the root holds the packages of
# priority "required" plus git and ca-certificates, nothing that an earlier
# run installed, and the clone lies in root's home (/root, mode 0700).
#
#   scripts/fresh-root.sh 'scripts/demo.sh && scripts/test.sh'
#   scripts/fresh-root.sh --copy build/release/packages build/release/packages 'COMMAND'
#
# Needs root. The root is bootstrapped with mmdebstrap (installed when
# missing) from the apt sources this machine is configured with; the bare
# bootstrap is cached as a tarball in HWID_FRESH_ROOT_CACHE (default
# /var/cache/hwid-fresh-root) and unpacked anew for every run. Runs at the
# same time share the cache safely: one bootstraps while the others wait,
# and the tarball appears only once it is whole. The packages that apt in
# the root downloads come from this machine's apt cache where it holds them
# (read-only: the root's own downloads go with the run). The clone holds the
# committed state of HEAD; each --copy SOURCE DEST copies what a commit does
# not hold (build products, files under test) from SOURCE on this machine to
# DEST in the clone, a path relative to it. The command runs in private
# mount and PID namespaces: when it ends, fails or is interrupted, every
# process and mount of the run goes with them, and the root is removed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 [--copy SOURCE DEST]... 'COMMAND'" >&2
    exit 2
}
copies=()
while [ $# -gt 1 ] && [ "$1" = --copy ]; do
    [ $# -ge 4 ] || usage
    [ -e "$2" ] || { echo "fresh-root: --copy $2: no such file or directory" >&2; exit 2; }
    case "$3" in /* | ../* | */../* | .. | */..) usage ;; esac
    copies+=("$2" "$3")
    shift 3
done
[ $# -eq 1 ] || usage
command=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-root: needs root (it bootstraps a Debian root and mounts /proc, /sys and /dev in it)" >&2
    exit 2
fi

if ! command -v mmdebstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

# The machine's apt sources, and its Acquire settings (a mirror that serves a
# fixed snapshot needs Check-Valid-Until off, for instance), go into the root
# as they stand, so that no mirror is named here.
sources=()
[ -s /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list && sources+=(/etc/apt/sources.list)
for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sources+=("$file")
done
if [ ${#sources[@]} -eq 0 ]; then
    echo "fresh-root: this machine has no apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d)" >&2
    exit 1
fi

cache_dir=${HWID_FRESH_ROOT_CACHE:-/var/cache/hwid-fresh-root}
mkdir -p "$cache_dir"
cache_dir=$(cd "$cache_dir" && pwd)
work=$(mktemp -d /var/tmp/hwid-fresh-root.XXXXXX)
namespace_pid=
partial=
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    [ -z "$partial" ] || rm -rf "$partial"
    if [ -n "$namespace_pid" ]; then
        # unshare --kill-child takes the whole PID namespace with it.
        kill "$namespace_pid" 2>/dev/null || true
        wait "$namespace_pid" 2>/dev/null || true
    fi
    # The mounts lived in the run's own mount namespace, so nothing is
    # mounted below the root here.
    rm -rf --one-file-system "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

apt-config dump Acquire >"$work/acquire.conf"
cache_key=$(cat "${sources[@]}" "$work/acquire.conf" | sha256sum | cut -c1-16)
tarball=$cache_dir/bookworm-minbase-$cache_key.tar
# The lock makes a second run wait for the first one's bootstrap instead of
# making its own; the tarball is written beside its final name and renamed,
# so that no run ever unpacks half of one.
exec {lock}>"$cache_dir/bootstrap.lock"
flock "$lock"
if [ ! -s "$tarball" ]; then
    echo "fresh-root: bootstrapping Debian 12 (bookworm, priority required, git, ca-certificates)"
    partial=$(mktemp -d "$cache_dir/partial.XXXXXX")
    mmdebstrap --quiet --variant=minbase --include=git,ca-certificates \
        --aptopt="$work/acquire.conf" bookworm "$partial/bootstrap.tar" "${sources[@]}"
    mv "$partial/bootstrap.tar" "$tarball"
    rmdir "$partial"
    partial=
fi
flock --unlock "$lock"
exec {lock}>&-

root=$work/root
mkdir "$root" "$work/archives"
tar -C "$root" -xf "$tarball"
git clone --quiet --no-hardlinks "$source_dir" "$root/root/hwid"
for ((i = 0; i < ${#copies[@]}; i += 2)); do
    dest=$root/root/hwid/${copies[i + 1]}
    mkdir -p "$(dirname "$dest")"
    cp -a "${copies[i]}" "$dest"
done
chmod 0700 "$root/root"
# The root is thrown away after the run, so dpkg need not sync each file it
# unpacks, which on a machine busy writing costs more than the unpacking.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/hwid-fresh-root-unsafe-io"
# Name resolution for apt inside the root: the machine's own file, mounted
# over an empty one rather than copied.
: >"$root/etc/resolv.conf"

# What the command sees of this environment: CI, the project's own settings
# (HWID_*), the caps on build and test jobs and a proxy, if one is set.
passed=(HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM="${TERM:-dumb}"
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
while IFS= read -r name; do
    passed+=("$name=${!name}")
done < <(compgen -e | grep -E '^(CI|HWID_[A-Z0-9_]+|CMAKE_BUILD_PARALLEL_LEVEL|CTEST_PARALLEL_LEVEL|https?_proxy|no_proxy|HTTPS?_PROXY|NO_PROXY)$' \
    | grep -v '^HWID_FRESH_ROOT_CACHE$' || true)

inside='
set -e
root=$1 cache=$2 archives=$3; shift 3
# A plain directory as "/" makes unshare -m inside refuse to change the
# propagation of the root: give it a mount of its own.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=0755 tmpfs "$root/run"
mount --bind -o ro /etc/resolv.conf "$root/etc/resolv.conf"
# The bootstrap cache, where a fresh root that the command makes in turn
# (a test of the packaging tier does) looks for it: it holds no installed
# package.
mkdir -p "$root/var/cache/hwid-fresh-root"
mount --bind "$cache" "$root/var/cache/hwid-fresh-root"
# The packages this machine has downloaded, for apt in the root to take
# instead of fetching them again (it checks each one against its lists, as
# in its own cache): the machine cache read-only below, the downloads of the
# run above it. Nothing is installed by this.
if [ -d /var/cache/apt/archives ]; then
    mkdir "$archives/upper" "$archives/work"
    mount -t overlay overlay \
        -o "lowerdir=/var/cache/apt/archives,upperdir=$archives/upper,workdir=$archives/work" \
        "$root/var/cache/apt/archives"
fi
# pivot_root rather than chroot: in a chroot the kernel refuses to let
# anyone create a user namespace, which a machine of its own allows.
cd "$root"
mkdir .old-root
pivot_root . .old-root
umount --lazy /.old-root
rmdir /.old-root
exec /usr/bin/env -i "$@"
'
echo "fresh-root: running in a fresh root: $command"
unshare --mount --propagation private --pid --fork --kill-child -- \
    bash -c "$inside" fresh-root "$root" "$cache_dir" "$work/archives" "${passed[@]}" \
    /bin/bash -c 'cd /root/hwid && eval "$1"' fresh-root "$command" </dev/null &
namespace_pid=$!
status=0
wait "$namespace_pid" || status=$?
namespace_pid=
exit "$status"
