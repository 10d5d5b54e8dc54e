#!/bin/bash
# Builds both architectures and runs every test tier. Under CI=true a tier
# that cannot run (not root, a tool missing) fails instead of skipping.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh test

jobs=$(nproc)
status=0
# i686 first: the x86_64 build's vm tier runs the i686 build as well.
for preset in i686 x86_64; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
