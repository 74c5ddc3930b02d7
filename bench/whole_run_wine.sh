#!/usr/bin/env bash
# Times a whole run of the Windows build under wine in a real terminal (tmux),
# typing 0 / 210 / 300 through the console driver (wine's console takes keys
# from the terminal too loosely), and reports, from the same session:
#   - the time from the third Enter to the completion line;
#   - the peak memory (RSS) of the program's process, wine's own part included;
#   - the bytes wine's console wrote to the terminal over the run;
#   - a floor: the generator alone writing the file (gcode_dump.exe under wine).
# Usage: bench/whole_run_wine.sh [--stand-in] [BUILD_DIR]   (default build/windows)
# With --stand-in it times the harness's own echo_keys.exe writing as many lines
# instead, which checks the timing itself before the tool is there.
# It runs its own wine session on the build's prefix: run no Windows tests meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stand_in=0
if [ "${1:-}" = --stand-in ]; then
    stand_in=1
    shift
fi
build=$(readlink -f "${1:-$root/build/windows}")
DRIVER="$build/tests/e2e/win32/console_driver.exe"
DUMP="$build/tests/gcode_dump.exe"
LINES=3758388
if [ "$stand_in" = 1 ]; then
    PROGRAM="$build/tests/e2e/win32/echo_keys.exe"
    ARGS=("$LINES")
    OUTPUT=echo_keys.out
    COMPLETION="written echo_keys.out"
    LAST_KEY=0x51:0  # ends the stand-in with exit code 0
else
    PROGRAM="$build/src/app/visor.exe"
    ARGS=()
    OUTPUT=zadudo0.g
    COMPLETION="Fichier créé"
    LAST_KEY=0x58
fi
for f in "$PROGRAM" "$DRIVER" "$DUMP"; do [ -f "$f" ] || { echo "missing $f: build first"; exit 1; }; done
export LC_ALL=C.UTF-8

work=$(mktemp -d /tmp/visor_bench_wine_XXXXXX)
# The settings of the Windows tests, on the build's prefix.
source "$root/bench/wine_env.sh" "$build/wine" "$work/wine-logs"
socket="visor_bench_wine_$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
end_terminal() {
    local socket_path
    socket_path=$(tmx display -p '#{socket_path}' 2>/dev/null) || return 0
    tmx kill-server 2>/dev/null
    rm -f "$socket_path"
}
trap 'end_terminal; wine_session stop || true; rm -rf "$work"' EXIT
now() { date +%s.%N; }
# Pauses without starting a process, so that waiting costs the run nothing.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || true; }
drive() { "$WINE" "$DRIVER" "$pid" "$@" < /dev/null; }
wait_for() {
    until drive dump | grep -qF -- "$1"; do pause 0.2; done
}

# One persistent server for the whole session, as the tests have.
wine_session start

mkdir "$work/run"
env_line=$(printf '%q ' env WINEPREFIX="$WINEPREFIX" WINEARCH="$WINEARCH" WINEDEBUG="$WINEDEBUG" \
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES")
tmx new-session -d -s b -x 130 -y 30 \
    "cd '$work/run'; $env_line '$WINE' '$PROGRAM' ${ARGS[*]:-}; sleep 600"
tmx pipe-pane -o -t b "cat > '$work/terminal_bytes'"
name=$(basename "$PROGRAM")
pid=""
until [ -n "$pid" ]; do
    pause 0.1
    pid=$("$WINE" "$DRIVER" find "$name" < /dev/null || true)
done
# The program's Unix process: the one the terminal's shell started.
unix_pid=$(pgrep -P "$(tmx display -p -t b '#{pane_pid}')" | head -1)

# The driver's own cost per call, which the start of the run carries.
call_start=$(now)
drive alive > /dev/null
call=$(awk -v a="$call_start" -v b="$(now)" 'BEGIN {print b - a}')

if [ "$stand_in" = 0 ]; then wait_for "Entrez valeur calibrage plateau"; fi
drive key 0x30 0x0d
if [ "$stand_in" = 0 ]; then wait_for "température chauffe"; fi
drive key 0x32 0x31 0x30 0x0d
if [ "$stand_in" = 0 ]; then wait_for "vitesse d'impression"; fi
drive key 0x33 0x30 0x30
bytes_before=$(stat -c %s "$work/terminal_bytes")
start=$(now)
drive press 0x0d
pressed=$(now)
drive release 0x0d
# The file is put in place just before the completion line is shown: watch for
# it with shell builtins only, then check the line.
until [ -e "$work/run/$OUTPUT" ]; do pause 0.01; done
end=$(now)
wait_for "$COMPLETION"
bytes_after=$(stat -c %s "$work/terminal_bytes")
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$unix_pid/status")
drive timeout 30 key "$LAST_KEY" wait-exit > /dev/null
[ "$(wc -l < "$work/run/$OUTPUT")" = "$LINES" ] || { echo "incomplete file"; exit 1; }

# The floor, measured now on the same machine.
gen_start=$(now)
(cd "$work" && "$WINE" "$DUMP" floor.g 0 210 300 < /dev/null)
sync "$work/floor.g"
gen_end=$(now)

awk -v run_start="$start" -v pressed="$pressed" -v run_end="$end" -v call="$call" \
    -v gen_start="$gen_start" -v gen_end="$gen_end" -v kb="$peak_kb" \
    -v tb="$((bytes_after - bytes_before))" -v what="$([ "$stand_in" = 1 ] && echo "stand-in" || echo "visor.exe")" 'BEGIN {
    run = run_end - run_start
    gen = gen_end - gen_start
    printf "%s under wine\n", what
    printf "whole run (third Enter to completion line): %.2f s (the Enter written within its first %.2f s; a driver call takes %.2f s)\n", run, pressed - run_start, call
    printf "floor, generator alone into a file:         %.2f s\n", gen
    printf "ratio run / generator:                      %.2f\n", run / gen
    printf "peak RSS (wine included):                   %.1f MB\n", kb / 1024
    printf "bytes written to the terminal:              %.2f MB\n", tb / 1e6
}'
