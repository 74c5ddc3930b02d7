#!/usr/bin/env bash
# Builds and runs every test: the optimised build with the end-to-end tests in a
# real terminal, then the address and undefined-behaviour sanitizers, then the
# thread sanitizer on everything that runs more than one thread.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install_deps.sh

for preset in release asan tsan; do
    echo "=== $preset ==="
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j2
    ctest --preset "$preset"
done
echo "All tests passed."
