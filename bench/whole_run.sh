#!/usr/bin/env bash
# Times a whole run of the real program in a real terminal (tmux), typing
# 0 / 210 / 300 as an operator would, and reports, from the same session:
#   - the time from the third Enter to the completion line, and the CPU time
#     the program used meanwhile (both threads);
#   - the peak memory (RSS) of the process;
#   - the bytes written to the terminal over the run;
#   - the floors: the channel's round trip alone and the minimal lock-step
#     handoff between two threads, each times 3,758,389 lines (measured in one
#     benchmark run before the whole run and one after), and the generator
#     alone writing the file without channel or screen;
#   - the whole object through the minimal handoff into a file, with nothing
#     else: the least any implementation of the lock-step protocol takes,
#     since the generator formats each line only after the last one's
#     acknowledgement.
# With --busy, a busy loop keeps one core occupied for the whole measurement,
# floors included, as another program on the machine would.
# Usage: bench/whole_run.sh [--busy] [BUILD_DIR]   (default build/release)
set -euo pipefail
busy=0
if [ "${1:-}" = "--busy" ]; then
    busy=1
    shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/release}")
VISOR="$build/src/app/visor"
DUMP="$build/tests/gcode_dump"
CHANNEL_BENCH="$build/bench/channel_bench"
OBJECT_BENCH="$build/bench/object_handoff_bench"
for f in "$VISOR" "$DUMP" "$CHANNEL_BENCH" "$OBJECT_BENCH"; do [ -x "$f" ] || { echo "missing $f: build first"; exit 1; }; done
export LC_ALL=C.UTF-8
work=$(mktemp -d /tmp/visor_bench_XXXXXX)
socket="visor_bench_$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
busy_pid=""
trap 'tmx kill-server 2>/dev/null; [ -z "$busy_pid" ] || kill "$busy_pid" 2>/dev/null; rm -rf "$work"' EXIT
if [ "$busy" = 1 ]; then
    sh -c 'while :; do :; done' &
    busy_pid=$!
fi
now() { date +%s.%N; }
# Pauses without starting a process, so that waiting costs the run nothing.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || true; }
wait_for() {
    until tmx capture-pane -p -t b 2>/dev/null | grep -qF -- "$1"; do pause 0.1; done
}
# Nanoseconds per line of the channel and of the minimal handoff, from one run
# of the benchmark binary: "channel handoff".
floors_ns() {
    "$CHANNEL_BENCH" --benchmark_filter='BM_ChannelRoundTrip|BM_MinimalHandoff' \
        --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_ChannelRoundTrip/ {c = $3} /BM_MinimalHandoff/ {h = $3} END {print c, h}'
}
# User and system CPU time of a process so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The floors before and after the run: the machine is shared and noisy.
read -r channel_before handoff_before < <(floors_ns)

# The whole run.
mkdir "$work/run"
tmx new-session -d -s b -x 130 -y 30 "cd '$work/run'; ( echo \$BASHPID > '$work/pid'; exec '$VISOR' ); sleep 600"
tmx pipe-pane -o -t b "cat > '$work/terminal_bytes'"
wait_for "Entrez valeur calibrage plateau"
for key in 0 Enter; do tmx send-keys -t b "$key"; sleep 0.1; done
wait_for "température chauffe"
for key in 2 1 0 Enter; do tmx send-keys -t b "$key"; sleep 0.1; done
wait_for "vitesse d'impression"
for key in 3 0 0; do tmx send-keys -t b "$key"; sleep 0.1; done
bytes_before=$(stat -c %s "$work/terminal_bytes")
pid=$(cat "$work/pid")
cpu_before=$(cpu_ticks "$pid")
start=$(now)
tmx send-keys -t b Enter
# The file is put in place just before the completion line is shown: watch for
# it with shell builtins only, then check the line.
until [ -e "$work/run/zadudo0.g" ]; do pause 0.01; done
end=$(now)
cpu_after=$(cpu_ticks "$pid")
wait_for "Fichier créé"
bytes_after=$(stat -c %s "$work/terminal_bytes")
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
tmx send-keys -t b x
[ "$(wc -l < "$work/run/zadudo0.g")" = 3758388 ] || { echo "incomplete file"; exit 1; }

# The floors, measured now on the same machine.
gen_start=$(now)
"$DUMP" "$work/floor.g" 0 210 300
sync "$work/floor.g"
gen_end=$(now)
read -r channel_after handoff_after < <(floors_ns)
object_ms=$(TMPDIR="$work" "$OBJECT_BENCH" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_ObjectThroughMinimalHandoff/ {print $3}')

awk -v run_start="$start" -v run_end="$end" -v gen_start="$gen_start" -v gen_end="$gen_end" \
    -v c1="$channel_before" -v c2="$channel_after" -v h1="$handoff_before" -v h2="$handoff_after" \
    -v ticks="$((cpu_after - cpu_before))" -v hz="$(getconf CLK_TCK)" -v kb="$peak_kb" \
    -v object_ms="$object_ms" -v tb="$((bytes_after - bytes_before))" -v busy="$busy" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    lines = 3758389
    run = run_end - run_start
    gen = gen_end - gen_start
    c = (c1 + c2) / 2
    h = (h1 + h2) / 2
    channel = c * lines / 1e9
    handoff = h * lines / 1e9
    printf "conditions:                                   %s, load average %s\n", busy ? "with a busy loop on one core" : "without a busy loop", load
    printf "whole run (third Enter to completion line):   %.2f s\n", run
    printf "CPU time of the program over the run:         %.2f s (%.2f cores)\n", ticks / hz, ticks / hz / run
    printf "floor, channel round trip x %d:          %.2f s (%.0f ns per line, %.0f before the run, %.0f after)\n", lines, channel, c, c1, c2
    printf "floor, minimal handoff x %d:             %.2f s (%.0f ns per line, %.0f before the run, %.0f after)\n", lines, handoff, h, h1, h2
    printf "floor, generator alone into a file:           %.2f s\n", gen
    printf "ratio channel / minimal handoff:              %.2f (target at most 1.2)\n", c / h
    printf "ratio run / (channel + generator):            %.2f\n", run / (channel + gen)
    printf "ratio run / (minimal handoff + generator):    %.2f (target at most 1.3)\n", run / (handoff + gen)
    printf "floor, object through the minimal handoff:    %.2f s\n", object_ms / 1000
    printf "ratio that floor / (minimal handoff + gen.):  %.2f\n", object_ms / 1000 / (handoff + gen)
    printf "ratio run / that floor:                       %.2f\n", run / (object_ms / 1000)
    printf "peak RSS:                                     %.1f MB (target at most 16)\n", kb / 1024
    printf "bytes written to the terminal:                %.2f MB (target at most 2)\n", tb / 1e6
}'
