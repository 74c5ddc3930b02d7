#!/usr/bin/env bash
# Counts the system calls of a whole scripted run (the values as arguments,
# --quiet, into a file), per G-code line: the Linux build under strace -c -f,
# then, where a Windows build is given or found, the same run of visor.exe
# under wine, traced from a wine session already running, so that only the
# program's own process is followed. Prints both counts and the five most
# frequent calls of each, so that a change that adds a call per line shows.
# Usage: bench/syscalls_per_line.sh [LINUX_VISOR [WINDOWS_VISOR_EXE]]
#        (defaults: build/release/src/app/visor, build/windows/src/app/visor.exe)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_visor=$(readlink -f "${1:-$root/build/release/src/app/visor}")
windows_visor=$(readlink -f "${2:-$root/build/windows/src/app/visor.exe}" 2>/dev/null || true)
command -v strace > /dev/null || { echo "strace is missing: apt-get install strace"; exit 1; }
[ -x "$linux_visor" ] || { echo "missing $linux_visor: build first"; exit 1; }
export LC_ALL=C.UTF-8
LINES=3758388
VALUES=(--z-start 0 --temperature 210 --speed 300 --quiet)
work=$(mktemp -d /tmp/visor_syscalls_XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# Prints the calls per line of one strace summary, and its most frequent calls.
report() {
    local name=$1 summary=$2
    awk -v lines="$LINES" -v name="$name" '$NF == "total" {
        printf "%-8s %12d calls  %.5f per line\n", name, $(NF - 2), $(NF - 2) / lines }' "$summary"
    # The rows: % time, seconds, usecs/call, calls, [errors,] name.
    awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, $NF }' "$summary" |
        sort -rn | head -5 | awk '{ printf "         %12d %s\n", $1, $2 }'
}

strace -c -f -o "$work/linux.txt" "$linux_visor" "${VALUES[@]}" --output "$work/linux.g" > /dev/null
report linux "$work/linux.txt"

if [ -n "$windows_visor" ] && [ -f "$windows_visor" ]; then
    source "$root/bench/wine_env.sh" "${WINEPREFIX:-$root/build/windows/wine}" "$work/wine-logs"
    trap 'wine_session stop || true; cleanup' EXIT
    wine_session start
    # A first run starts what the session lacks, so that the traced run is the
    # program's process alone.
    "$WINE" "$windows_visor" --help > /dev/null 2>&1 || true
    strace -c -f -o "$work/wine.txt" "$WINE" "$windows_visor" "${VALUES[@]}" \
        --output "$(winepath -w "$work/wine.g" 2>/dev/null || echo "Z:$work/wine.g")" > /dev/null
    report wine "$work/wine.txt"
fi
