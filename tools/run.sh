#!/usr/bin/env bash
# Builds the tool and runs it in the current directory (it writes zadudo0.g
# here), with the arguments given, if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install_deps.sh"
cmake -S "$root" -B "$root/build/tool" -DCMAKE_BUILD_TYPE=Release \
      -DVISOR_BUILD_TESTS=OFF -DVISOR_BUILD_BENCH=OFF > /dev/null
cmake --build "$root/build/tool" --target visor -j2
exec "$root/build/tool/src/app/visor" "$@"
