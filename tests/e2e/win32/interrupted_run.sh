# Ctrl+C on the Windows build, in the middle of a run and on the entry screen:
# the program ends with STATUS_CONTROL_C_EXIT (0xC000013A, of which the shell
# sees the low byte through wine), the previous file intact, no temporary file.
# At the final wait, with the new file in place, it ends as a complete run.
# Usage: interrupted_run.sh VISOR.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

CONTROL_C_EXIT=3221225786  # 0xC000013A
SHELL_CODE=58              # 0x3A

expect_interrupted() {
    local code
    code=$(interrupt)
    [ "$code" = "$CONTROL_C_EXIT" ] || fail "$1: exit code $code, expected 0xC000013A"
    code=$(shell_exit_code)
    [ "$code" = "$SHELL_CODE" ] || fail "$1: the shell saw exit code $code, expected $SHELL_CODE"
    [ "$(cat "$RUN/zadudo0.g")" = "previous good file" ] || fail "$1: the previous zadudo0.g was changed"
    expect_only_files zadudo0.g
    echo "ok Ctrl+C $1"
}

echo "previous good file" > "$RUN/zadudo0.g"
start_program
type_entries 0 210 300
wait_for "|=====" 120 1  # generating, several marks in
# The file being written is a temporary beside zadudo0.g, which Ctrl+C removes;
# the lock file beside it goes with the process.
[ "$(find "$RUN" -mindepth 1 -name '.zadudo0.g.visor-tmp-*' | wc -l)" = 1 ] || fail "mid-run: no temporary file: $(ls -A "$RUN")"
[ -e "$RUN/.zadudo0.g.visor-lock" ] || fail "mid-run: no lock file: $(ls -A "$RUN")"
expect_interrupted "mid-run"

start_program
wait_for "Entrez valeur calibrage plateau"
type_keys 0x31 0x32
expect_interrupted "on the entry screen"
# Ctrl+C at the final wait, once the file is in place, ends the run as a key
# does: exit code 0, the new file, and the result printed on the operator's
# screen. A whole run under wine takes up to 80 s with a core busy elsewhere.
start_program
type_entries 0 210 300
wait_for "Fichier créé" 480 2
code=$(interrupt)
[ "$code" = 0 ] || fail "at the final wait: exit code $code, expected 0"
code=$(shell_exit_code)
[ "$code" = 0 ] || fail "at the final wait: the shell saw exit code $code"
[ "$(sed -n 2p "$RUN/zadudo0.g")" = "; With z_start: 0 heat temp: 210 speed: 300" ] \
    || fail "at the final wait: the new zadudo0.g is not in place"
expect_only_files zadudo0.g
for text in "Fichier créé:" "zadudo0.g" "Filament:" "Durée minimale:"; do
    tmx capture-pane -p -t t | grep -F -- "$text" | grep -vqF "(dans r" \
        || fail "at the final wait: '$text' not printed after the run"
done
echo "ok Ctrl+C at the final wait"
echo "PASS interrupted_run (windows)"
