#!/usr/bin/env bash
# Checks the sources' layout, then builds and runs every test: the optimised
# build with the end-to-end tests in a real terminal, then the address and
# undefined-behaviour sanitizers, then the thread sanitizer on everything that runs more than one thread. Then the unit
# tests again with their temporary files on a tmpfs, where fsync costs nothing
# and thread interleavings differ, the thread-touching ones repeated. Last, the
# Windows build, cross-compiled with MinGW-w64, with its tests run under wine,
# and its zip. At the end, or where it stops, it says how long each stage took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Each stage's name and its time, as "name seconds", for the table at the end.
stage_times=()
stage=
stage_start=$SECONDS
begin_stage() {
    end_stage
    stage=$1
    stage_start=$SECONDS
    echo "=== $stage ==="
}
end_stage() {
    if [ -n "$stage" ]; then stage_times+=("$stage $((SECONDS - stage_start))"); fi
    stage=
}
tmp=
finish() {
    local status=$?
    [ -n "$tmp" ] && rm -rf "$tmp"
    if [ -n "$stage" ]; then
        [ "$status" = 0 ] || stage="$stage (failed)"
        end_stage
    fi
    echo "=== time per stage ==="
    local line total=0
    for line in "${stage_times[@]}"; do
        printf -- '--- %-36s %5d s\n' "${line% *}" "${line##* }"
        total=$((total + ${line##* }))
    done
    printf -- '--- %-36s %5d s\n' total "$total"
}
trap finish EXIT

begin_stage "set-up"
bash tools/install_deps.sh --tests

# Every source file as the repository's .clang-format lays it out.
begin_stage "format"
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | LC_ALL=C sort -z |
    xargs -0 clang-format --dry-run -Werror

for preset in release asan tsan; do
    begin_stage "$preset: configure and build"
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j2
    begin_stage "$preset: tests"
    ctest --preset "$preset"
done

begin_stage "tmpfs"
shm=/dev/shm
if [ "$(stat -f -c %T "$shm" 2>/dev/null)" = tmpfs ] && [ -w "$shm" ]; then
    tmp=$(mktemp -d "$shm/visor_tests_XXXXXX")
    # Open to all as /tmp is: some tests run part of themselves as another user.
    chmod 1777 "$tmp"
    # The checks of whole objects write no file: on a tmpfs they would only
    # repeat the release stage's instructions.
    TMPDIR=$tmp ctest --preset release -L unit -LE whole_object
    # The tests that run threads, 20 times over, each program's in one
    # process: the same runs as 20 processes per test, without their starts.
    threaded='*ThreadPipe*:*SendLine*:*ChannelSink*:*ReceiveLines*:*MainFlow*'
    for preset in release tsan; do
        for program in channel_tests app_tests; do
            echo "--- $preset: $program, the threaded tests 20 times"
            TMPDIR=$tmp "build/$preset/tests/$program" --gtest_filter="$threaded" \
                --gtest_repeat=20 --gtest_brief=1
        done
    done
else
    echo "No writable tmpfs at $shm: skipped."
fi

begin_stage "windows: configure and build"
cmake --preset windows > /dev/null
cmake --build --preset windows -j2
begin_stage "windows: tests"
ctest --preset windows
# The Windows release package, from the build just tested.
(cd build/windows && cpack -G ZIP > /dev/null)
echo "Windows package: $(ls build/windows/visor-*-win64.zip)"
end_stage
echo "All tests passed."
