#!/usr/bin/env bash
# Builds and runs every test: the optimised build with the end-to-end tests in a
# real terminal, then the address and undefined-behaviour sanitizers, then the
# thread sanitizer on everything that runs more than one thread. Then the unit
# tests again with their temporary files on a tmpfs, where fsync costs nothing
# and thread interleavings differ, the thread-touching ones repeated. Last, the
# Windows build, cross-compiled with MinGW-w64, with its tests run under wine,
# and its zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install_deps.sh --tests

for preset in release asan tsan; do
    echo "=== $preset ==="
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j2
    ctest --preset "$preset"
done

echo "=== tmpfs ==="
shm=/dev/shm
if [ "$(stat -f -c %T "$shm" 2>/dev/null)" = tmpfs ] && [ -w "$shm" ]; then
    tmp=$(mktemp -d "$shm/visor_tests_XXXXXX")
    # Open to all as /tmp is: some tests run part of themselves as another user.
    chmod 1777 "$tmp"
    trap 'rm -rf "$tmp"' EXIT
    THREADED='ThreadPipe|SendLine|ReceiveLines|MainFlow'
    TMPDIR=$tmp ctest --preset release -L unit
    TMPDIR=$tmp ctest --preset release -R "$THREADED" --repeat until-fail:20
    TMPDIR=$tmp ctest --preset tsan -R "$THREADED" --repeat until-fail:20
else
    echo "No writable tmpfs at $shm: skipped."
fi

echo "=== windows ==="
cmake --preset windows > /dev/null
cmake --build --preset windows -j2
ctest --preset windows
# The Windows release package, from the build just tested.
(cd build/windows && cpack -G ZIP > /dev/null)
echo "Windows package: $(ls build/windows/visor-*-win64.zip)"
echo "All tests passed."
