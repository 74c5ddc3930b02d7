#!/usr/bin/env bash
# Makes the Debian package, visor_<version>_<architecture>.deb, in build/package
# or in the folder given: installs what that takes (tools/install_deps.sh
# --package), builds with the package preset only what the package holds (the
# tool and its documents, no tests), and prints the package's path on standard
# output; everything else it says goes to standard error.
# Usage: package.sh [--from BUILD] [FOLDER]
# --from BUILD packages the tool of BUILD, a configured build of this source
# (the release build whose tool the tests have just run) instead of building
# it again: BUILD is brought up to date, as cpack would, and nothing but the
# package is made in FOLDER.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
from=
if [ "${1:-}" = --from ]; then
    [ -f "${2:-}/CPackConfig.cmake" ] || { echo "package.sh: --from ${2:-}: no configured build there" >&2; exit 2; }
    from=$(realpath "$2")
    shift 2
fi
build=$(realpath -m "${1:-$root/build/package}")
bash "$root/tools/install_deps.sh" --package
if [ -n "$from" ]; then
    cmake --build "$from" -j"$(nproc)" >&2
    mkdir -p "$build"
else
    cmake --preset package -S "$root" -B "$build" > /dev/null
    cmake --build "$build" -j"$(nproc)" >&2
    from=$build
fi
rm -f "$build"/visor_*.deb
(cd "$build" && cpack -G DEB --config "$from/CPackConfig.cmake" -B "$build") >&2
ls "$build"/visor_*.deb
