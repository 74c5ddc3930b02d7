# Two runs of the Windows build into one folder: while the first writes
# zadudo0.g (and holds its lock), the second is refused before generating,
# with a message saying so, held until a key is pressed, and exit code 1; the
# first completes.
# Usage: second_run.sh VISOR.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

echo "previous good file" > "$RUN/zadudo0.g"
start_program
FIRST=$PID
# The second run, in a window of its own in the same terminal. The target is
# the session ("t:"): a bare "t" is first looked up as a window name, and names
# the first window whenever its running command's name starts with a "t".
env_line=$(printf '%q ' env WINEPREFIX="$WINEPREFIX" WINEARCH="${WINEARCH:-win64}" \
    WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-}")
tmx new-window -t t: -n second \
    "cd '$RUN'; $env_line '$WINE' '$PROGRAM'; echo \$? > '$WORK/exit_second'; sleep 600"
SECOND=""
for ((i = 0; i < 300; i++)); do
    SECOND=$(find_processes | grep -vxF "$FIRST")
    [ -n "$SECOND" ] && break
    sleep 0.1
done
[ -n "$SECOND" ] || fail "the second run did not start"
wait_drawn t:second

# The second run's values, all but the last Enter; then the first run's, which
# starts writing.
PID=$SECOND
wait_for "Entrez valeur calibrage plateau"
type_keys 0x31 0x0d
wait_for "Entrez valeur température chauffe"
type_keys 0x32 0x32 0x30 0x0d
wait_for "Entrez valeur vitesse d'impression"
type_keys 0x36 0x30 0x30
PID=$FIRST
type_entries 0 210 300
wait_for "|=====" 120 1

# The second run's Enter: refused at once, before generating. Its console is
# its own, so that the message stays until a key is pressed.
PID=$SECOND
type_keys 0x0d
BUSY="Cannot create zadudo0.g: another run or another program holds its lock file"
wait_for "$BUSY"
expect_running
code=$(type_keys_to_end 0x41)
[ "$code" = 1 ] || fail "second run: exit code $code, expected 1"
tmx capture-pane -p -t t:second | grep -qF "$BUSY" \
    || fail "second run: no message: $(tmx capture-pane -p -t t:second)"

# The first run goes on to its end, and its file is the one in place.
PID=$FIRST
expect_running
wait_for "Fichier créé" 480 2
code=$(type_keys_to_end 0x58)
[ "$code" = 0 ] || fail "first run: exit code $code"
[ "$(sed -n 2p "$RUN/zadudo0.g")" = "; With z_start: 0 heat temp: 210 speed: 300" ] \
    || fail "the first run's zadudo0.g is not in place"
expect_only_files zadudo0.g
echo "PASS second_run (windows)"
