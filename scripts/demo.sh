#!/bin/bash
# Builds the i686 library and prints this machine's identity from the
# 32-bit JVM.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh demo
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j "$(nproc)" --target hwid hwid_demo_jar >/dev/null

build=build/i686
exec /usr/lib/jvm/java-17-openjdk-i386/bin/java -Djava.library.path="$build/native" \
    -cp "$build/java/hwid.jar:$build/java/hwid-demo.jar" org.hwid.hid.Demo
