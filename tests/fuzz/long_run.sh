#!/usr/bin/env bash
# A million random key sequences through the entry field, under the address and
# undefined-behaviour sanitizers. Usage: tests/fuzz/long_run.sh [COUNT] [SEED]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset asan > /dev/null
cmake --build --preset asan --target field_fuzz -j2
time ./build/asan/tests/field_fuzz "${1:-1000000}" "${2:-1}"
