#!/bin/bash
# Builds the three architectures with their test suites and runs every test
# tier (aarch64's under qemu-aarch64), then the release workflow (the jar
# with the three libraries, the .deb packages) and its packaging tier: one workflow preset each, configure, build and
# test. The scramble key comes from the environment variable
# HWID_SCRAMBLE_KEY when it is set. Under CI=true a tier that cannot run (not
# root, a tool missing) fails instead of skipping.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh test

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
status=0
# Each preset stands alone, so the order is free. The sanitizer presets
# rerun the unit and namespace tiers under ASan and UBSan; the fuzz preset
# runs each libFuzzer target for HWID_FUZZ_SECONDS.
for preset in dev-i686 dev-x86_64 dev-aarch64 asan-i686 asan-x86_64 fuzz release; do
    echo "== $preset"
    cmake --workflow --preset "$preset" || status=1
done
exit $status
