#!/usr/bin/env bash
# Times the scripted run (no console: the values as arguments, --quiet, into a
# file) of the Linux build and of the Windows build under wine, alternately,
# three rounds, each round starting with the other system, and prints each
# time and the median ratio wine / Linux, of the elapsed time and of the
# processor time used. The start of a wine process is timed
# alone too (visor.exe --help), since the run under wine carries it.
# With --busy, a compile loop runs beside the whole measurement, as a build
# would on a shared machine (two compilers at a time, as a build with -j2).
# Usage: bench/wine_linux_ratio.sh [--busy] [--rounds N] [LINUX_VISOR [WINDOWS_VISOR_EXE]]
#        (defaults: build/release/src/app/visor, build/windows/src/app/visor.exe)
# It runs its own wine session on the Windows build's prefix: run no Windows
# tests meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
busy=0
rounds=3
while [ $# -gt 0 ]; do
    case "$1" in
        --busy) busy=1; shift ;;
        --rounds) rounds=$2; shift 2 ;;
        *) break ;;
    esac
done
linux_visor=$(readlink -f "${1:-$root/build/release/src/app/visor}")
windows_visor=$(readlink -f "${2:-$root/build/windows/src/app/visor.exe}")
for f in "$linux_visor" "$windows_visor"; do [ -f "$f" ] || { echo "missing $f: build first"; exit 1; }; done
export LC_ALL=C.UTF-8
LINES=3758388
VALUES=(--z-start 0 --temperature 210 --speed 300 --quiet)

work=$(mktemp -d /tmp/visor_ratio_XXXXXX)
# The Windows tests' wine settings, on the windows build's prefix unless
# WINEPREFIX names another.
source "$root/bench/wine_env.sh" "${WINEPREFIX:-$root/build/windows/wine}" "$work/wine-logs"
busy_pid=""
stop_busy() {
    [ -z "$busy_pid" ] || kill -- "-$busy_pid" 2>/dev/null || true
    busy_pid=""
}
trap 'stop_busy; wine_session stop || true; rm -rf "$work"' EXIT
wine_session start

if [ "$busy" = 1 ]; then
    # Two compilers at a time, over and over, in a process group of their own.
    set -m
    (
        while :; do
            for source in gcode/emitter.cpp gcode/print_program.cpp; do
                g++ -std=c++17 -O2 -I"$root/src" -c "$root/src/$source" -o /dev/null &
            done
            wait
        done
    ) > /dev/null 2>&1 &
    busy_pid=$!
    set +m
    sleep 2
fi

# Runs a command and prints the seconds it took and the processor seconds it
# used (user and system, its children included): on a loaded machine the
# latter depends less on what else runs.
timed() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" < /dev/null > /dev/null 2>&1; } 2>&1)
    awk '{printf "%.2f %.2f\n", $1, $2 + $3}' <<< "$times"
}
check() {
    [ "$(wc -l < "$1")" = "$LINES" ] || { echo "incomplete file from $2"; exit 1; }
    rm -f "$1"
}
run_linux() {
    timed "$linux_visor" "${VALUES[@]}" --output "$work/linux.g"
    check "$work/linux.g" Linux
}
run_wine() {
    (cd "$work" && timed "$WINE" "$windows_visor" "${VALUES[@]}" --output wine.g)
    check "$work/wine.g" wine
}

linux_times=()
wine_times=()
ratios=()
cpu_ratios=()
starts=()
printf "conditions: %s, load average before %s\n" \
    "$([ "$busy" = 1 ] && echo "a compile loop (two compilers) beside" || echo "no added load")" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-6s %9s %9s %9s %9s %8s %10s %12s\n" round "Linux s" "wine s" ratio "Linux cpu" "wine cpu" "cpu ratio" "wine start s"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
        read -r l lc < <(run_linux)
        read -r w wc < <(run_wine)
    else
        read -r w wc < <(run_wine)
        read -r l lc < <(run_linux)
    fi
    read -r s _ < <(cd "$work" && timed "$WINE" "$windows_visor" --help)
    linux_times+=("$l")
    wine_times+=("$w")
    ratios+=("$(ratio "$w" "$l")")
    cpu_ratios+=("$(ratio "$wc" "$lc")")
    starts+=("$s")
    printf "%-6s %9s %9s %9s %9s %8s %10s %12s\n" "$round" "$l" "$w" "${ratios[-1]}" "$lc" "$wc" "${cpu_ratios[-1]}" "$s"
done
stop_busy
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf "median %9s %9s %9s %9s %8s %10s %12s\n" "$(median "${linux_times[@]}")" "$(median "${wine_times[@]}")" \
    "$(median "${ratios[@]}")" "" "" "$(median "${cpu_ratios[@]}")" "$(median "${starts[@]}")"
printf "median ratio wine / Linux: %s (processor time: %s; load average after %s)\n" \
    "$(median "${ratios[@]}")" "$(median "${cpu_ratios[@]}")" "$(cut -d' ' -f1-3 /proc/loadavg)"
