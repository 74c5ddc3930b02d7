#!/usr/bin/env bash
# Times a whole run of the real program in a real terminal (tmux), typing
# 0 / 210 / 300 as an operator would, and reports, from the same session:
#   - the time from the third Enter to the completion line;
#   - the peak memory (RSS) of the process;
#   - the bytes written to the terminal over the run;
#   - two floors: the channel's round trip alone times 3,758,389 lines, and the
#     generator alone writing the file without channel or screen.
# Usage: bench/whole_run.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/release}")
VISOR="$build/src/app/visor"
DUMP="$build/tests/gcode_dump"
CHANNEL_BENCH="$build/bench/channel_bench"
for f in "$VISOR" "$DUMP" "$CHANNEL_BENCH"; do [ -x "$f" ] || { echo "missing $f: build first"; exit 1; }; done
export LC_ALL=C.UTF-8
work=$(mktemp -d /tmp/visor_bench_XXXXXX)
socket="visor_bench_$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null; rm -rf "$work"' EXIT
now() { date +%s.%N; }
# Pauses without starting a process, so that waiting costs the run nothing.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || true; }
wait_for() {
    until tmx capture-pane -p -t b 2>/dev/null | grep -qF -- "$1"; do pause 0.1; done
}
channel_floor_ns() {
    "$CHANNEL_BENCH" --benchmark_filter=BM_ChannelRoundTrip --benchmark_min_time=1 \
        --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ChannelRoundTrip/ {print $3}'
}

# The channel's floor before and after the run: the machine is shared and noisy.
channel_before=$(channel_floor_ns)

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
start=$(now)
tmx send-keys -t b Enter
# The file is put in place just before the completion line is shown: watch for
# it with shell builtins only, then check the line.
until [ -e "$work/run/zadudo0.g" ]; do pause 0.01; done
end=$(now)
wait_for "Fichier créé"
bytes_after=$(stat -c %s "$work/terminal_bytes")
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$(cat "$work/pid")/status")
tmx send-keys -t b x
[ "$(wc -l < "$work/run/zadudo0.g")" = 3758388 ] || { echo "incomplete file"; exit 1; }

# The floors, measured now on the same machine.
gen_start=$(now)
"$DUMP" "$work/floor.g" 0 210 300
sync "$work/floor.g"
gen_end=$(now)
channel_after=$(channel_floor_ns)
channel_ns=$(awk -v a="$channel_before" -v b="$channel_after" 'BEGIN {print (a + b) / 2}')

awk -v run_start="$start" -v run_end="$end" -v gen_start="$gen_start" -v gen_end="$gen_end" \
    -v ns="$channel_ns" -v before="$channel_before" -v after="$channel_after" -v kb="$peak_kb" -v tb="$((bytes_after - bytes_before))" 'BEGIN {
    run = run_end - run_start
    gen = gen_end - gen_start
    channel = ns * 3758389 / 1e9
    printf "whole run (third Enter to completion line): %.2f s\n", run
    printf "floor, channel round trip x 3758389:        %.2f s (%.0f ns per line, %.0f before the run, %.0f after)\n", channel, ns, before, after
    printf "floor, generator alone into a file:         %.2f s\n", gen
    printf "ratio run / (channel + generator):          %.2f (target at most 1.3)\n", run / (channel + gen)
    printf "peak RSS:                                   %.1f MB (target at most 16)\n", kb / 1024
    printf "bytes written to the terminal:              %.2f MB (target at most 2)\n", tb / 1e6
}'
