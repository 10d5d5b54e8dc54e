#!/bin/bash
# Installs the Debian 12 packages that hwid needs for a purpose:
#   scripts/install-deps.sh demo    build the i686 library and run the 32-bit JVM
#   scripts/install-deps.sh test    everything the full test suite uses
# As root it installs what is missing with apt-get; otherwise it names the
# missing packages and fails.
set -euo pipefail

purpose=${1:-test}

demo_packages=(cmake make g++ g++-multilib openjdk-17-jdk-headless:i386)
# A package of both architectures is named with its architecture: without
# one, dpkg-query answers for whichever half is installed.
test_packages=("${demo_packages[@]}" openjdk-17-jdk-headless:amd64
    googletest iproute2 util-linux binutils procps   # unit, netns, jvm
    junit5                                           # Java decoder
    qemu-system-x86 busybox-static xz-utils          # vm (qemu-system-i386 too)
    dpkg-dev file pkgconf strace lintian unzip       # release packages, packaging
    maven libmaven-compiler-plugin-java libmaven-resources-plugin-java  # packaging: Maven consumer
    libmaven-jar-plugin-java libsurefire-java libexec-maven-plugin-java
    checksec                                         # elf
    valgrind libc6-dbg:i386                          # valgrind
    libasan8 libubsan1 lib32asan8 lib32ubsan1        # asan presets
    clang-14 libclang-rt-14-dev                      # fuzz preset
    libbenchmark-dev:amd64 libbenchmark-dev:i386 libboost-dev libssl-dev:amd64 libssl-dev:i386  # bench
)

case "$purpose" in
    demo) wanted=("${demo_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
        || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "hwid: missing packages: ${missing[*]}" >&2
    echo "hwid: as root run: dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
echo "hwid: installing ${missing[*]}" >&2
apt-get update -qq
# dpkg's progress lines run to thousands; they are shown only on failure.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "hwid: apt-get install failed" >&2
    exit 1
fi
