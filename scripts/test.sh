#!/bin/bash
# Builds both architectures and runs every test tier, then the release
# workflow (the jar with both libraries, the .deb packages) and its packaging
# tier. The scramble key comes from the environment variable
# HWID_SCRAMBLE_KEY when it is set. Under CI=true a tier that cannot run (not
# root, a tool missing) fails instead of skipping.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh test

jobs=$(nproc)
status=0
# i686 first: the x86_64 build's vm tier runs the i686 build as well. The
# sanitizer presets rerun the unit and namespace tiers under ASan and UBSan;
# the fuzz preset runs each libFuzzer target for HWID_FUZZ_SECONDS.
for preset in i686 x86_64 asan-i686 asan-x86_64 fuzz; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" || status=1
done
echo "== release"
cmake --workflow --preset release
ctest --preset release -j "$jobs" || status=1
exit $status
