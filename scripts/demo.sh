#!/bin/bash
# Builds the i686 library and prints this machine's identity from the
# 32-bit JVM, which loads the library from inside the jar. It needs only a
# compiler with multilib and the i386 JDK, and builds only the library and
# the two jars it runs. The scramble key comes from the environment variable
# HWID_SCRAMBLE_KEY when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh demo
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j "$(nproc)" --target hwid_platform_jar hwid_demo_jar >/dev/null

build=build/i686
java_home=$(sed -n 's/^HWID_JAVA_HOME:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^project(hwid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
exec "$java_home/bin/java" \
    -cp "$build/java/hwid-$version-linux-x86.jar:$build/java/hwid-demo.jar" org.hwid.hid.Demo
