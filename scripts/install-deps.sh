#!/bin/bash
# Installs the Debian 12 packages that hwid needs for a purpose:
#   scripts/install-deps.sh demo     build the i686 library and run the 32-bit JVM
#   scripts/install-deps.sh release  build the release: the three architectures,
#                                    the jar, the Debian packages, the Maven repository
#   scripts/install-deps.sh test     everything the full test suite uses
# As root it installs what is missing with apt-get; otherwise it names the
# missing packages and fails.
#
# Debian's cross compilers (g++-aarch64-linux-gnu) conflict with
# gcc-multilib, which g++-multilib pulls in: installing one removes the other.
# So -m32 comes from g++-12-multilib, with linux-libc-dev:i386 for the asm
# headers that gcc-multilib would have linked, and neither set names
# g++-multilib.
set -euo pipefail

purpose=${1:-test}

# libmbedtls-dev: the machine identity's keyed hash, linked statically.
demo_packages=(cmake make g++ g++-12-multilib linux-libc-dev:i386 openjdk-17-jdk-headless:i386
    libmbedtls-dev:i386)
# A package of both architectures is named with its architecture: without
# one, dpkg-query answers for whichever half is installed.
release_packages=("${demo_packages[@]}" openjdk-17-jdk-headless:amd64
    g++-aarch64-linux-gnu openjdk-17-jdk-headless:arm64 qemu-user  # aarch64 (its tools run under emulation)
    dpkg-dev                                         # the Debian packages
    libmbedtls-dev:amd64 libmbedtls-dev:arm64        # the keyed hash of the other two builds
)
test_packages=("${release_packages[@]}"
    googletest iproute2 util-linux binutils procps   # unit, netns, jvm
    python3                                          # tool: the probe's JSON parsed
    junit5                                           # Java decoder
    libxerial-sqlite-jdbc-java libpostgresql-jdbc-java  # register: the JDBC drivers
    postgresql sqlite3                               # register: the server its tests start, both databases' clients
    qemu-system-x86 busybox-static xz-utils          # vm (qemu-system-i386 too)
    qemu-system-arm                                  # vm: the arm64 guest
    file pkgconf strace lintian unzip                # packaging
    mmdebstrap                                       # packaging: the install routes in a fresh root
    fuse3 libfuse3-dev                               # packaging: a FUSE base
    maven libmaven-compiler-plugin-java libmaven-resources-plugin-java  # packaging: Maven consumer
    libmaven-jar-plugin-java libsurefire-java libexec-maven-plugin-java
    checksec                                         # elf
    valgrind libc6-dbg:i386                          # valgrind
    libasan8 libubsan1 lib32asan8 lib32ubsan1        # asan presets
    clang-14 libclang-rt-14-dev                      # fuzz preset
    libbenchmark-dev:amd64 libbenchmark-dev:i386 libbenchmark-dev:arm64 libboost-dev  # bench
    libssl-dev:amd64 libssl-dev:i386 libssl-dev:arm64
    libjunixsocket-java                              # bench: the register over PostgreSQL's Unix socket
)

case "$purpose" in
    demo) wanted=("${demo_packages[@]}") ;;
    release) wanted=("${release_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    *) echo "usage: $0 demo|release|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
        || missing+=("$package")
done
# gcc-multilib (through g++-multilib) is removed for the cross compiler;
# apt's trailing "-" asks for the removal in the same run.
conflicting=()
if [ "$purpose" != demo ] && dpkg-query -W -f='${Status}\n' gcc-multilib 2>/dev/null | grep -q '^install ok installed$'; then
    conflicting=(gcc-multilib-)
    dpkg-query -W -f='${Status}\n' g++-multilib 2>/dev/null | grep -q '^install ok installed$' \
        && conflicting+=(g++-multilib-)
fi
changes=("${missing[@]}" "${conflicting[@]}")
[ ${#changes[@]} -eq 0 ] && exit 0

architectures=(i386)
[ "$purpose" != demo ] && architectures+=(arm64)
if [ "$(id -u)" -ne 0 ]; then
    [ ${#missing[@]} -eq 0 ] || echo "hwid: missing packages: ${missing[*]}" >&2
    [ ${#conflicting[@]} -eq 0 ] \
        || echo "hwid: ${conflicting[*]%-} must go: they conflict with g++-aarch64-linux-gnu" >&2
    echo "hwid: as root run:$(printf ' dpkg --add-architecture %s &&' "${architectures[@]}")" \
         "apt-get update && apt-get install ${changes[*]}" >&2
    exit 1
fi

for architecture in "${architectures[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        dpkg --add-architecture "$architecture"
    fi
done
if [ ${#conflicting[@]} -ne 0 ]; then
    echo "hwid: removing ${conflicting[*]%-}: they conflict with g++-aarch64-linux-gnu;" \
         "g++-12-multilib and linux-libc-dev:i386 give -m32 instead" >&2
fi
[ ${#missing[@]} -eq 0 ] || echo "hwid: installing ${missing[*]}" >&2
apt-get update -qq
# dpkg's progress lines run to thousands; they are shown only on failure.
log=$(mktemp)
# Debian's postgresql starts a server on port 5432 as it installs, and its
# install fails where another root sharing this network holds that port;
# the tests start servers of their own. policy-rc.d, Debian's switch for
# this, lets no service start while apt-get runs.
made_policy=
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\n# hwid: no service starts while scripts/install-deps.sh installs.\nexit 101\n' \
        >/usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
    made_policy=yes
fi
trap 'rm -f "$log"; [ -z "$made_policy" ] || rm -f /usr/sbin/policy-rc.d' EXIT
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${changes[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "hwid: apt-get install failed" >&2
    exit 1
fi
