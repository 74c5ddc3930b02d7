#!/usr/bin/env bash
# Makes the Debian package, visor_<version>_<architecture>.deb, in build/package
# or in the folder given: installs what that takes (tools/install_deps.sh
# --package), builds with the package preset only what the package holds (the
# tool and its documents, no tests), and prints the package's path on standard
# output; everything else it says goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/package}")
bash "$root/tools/install_deps.sh" --package
cmake --preset package -S "$root" -B "$build" > /dev/null
cmake --build "$build" -j"$(nproc)" >&2
rm -f "$build"/visor_*.deb
(cd "$build" && cpack -G DEB -B "$build") >&2
ls "$build"/visor_*.deb
