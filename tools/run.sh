#!/usr/bin/env bash
# Builds the tool and runs it in the current directory (it writes zadudo0.g
# here), with the arguments given, if any.
# Standard output is the tool's alone (with --output -, the G-code): what the
# set-up and the build say goes to standard error, and a build with nothing to
# do says nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install_deps.sh"
cmake -S "$root" -B "$root/build/tool" -DCMAKE_BUILD_TYPE=Release \
      -DVISOR_BUILD_TESTS=OFF -DVISOR_BUILD_BENCH=OFF > /dev/null
# make names every target it finds up to date: only what was built is shown.
cmake --build "$root/build/tool" --target visor -j2 2>&1 |
    { grep --line-buffered -v -E '^\[ *[0-9]+%\] Built target |^Consolidate compiler generated dependencies of target ' || true; } >&2
exec "$root/build/tool/src/app/visor" "$@"
