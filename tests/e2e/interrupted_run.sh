# Ctrl+C, Ctrl+\, SIGTERM, SIGHUP, SIGQUIT and other signals that end a process
# by default (SIGUSR1, SIGALRM, a real-time one) in the middle of a run, and Ctrl+C
# on the entry screen: exit code 128 + signal, terminal restored, the previous
# file intact, no temporary file.
source "$(dirname "$0")/lib.sh" "$@"

interrupt_mid_run() {
    local how=$1 expected=$2
    write_old_file
    start_visor 130 30
    type_entries 0 210 300
    # Writing: a mark in, the temporary file beside the previous one.
    wait_for "|=" 60
    ls -A "$RUN" | grep -q '^\.zadudo0\.g\.visor-tmp-' || fail "$how: no temporary file mid-run"
    if [ "${how:0:2}" = C- ]; then
        type_keys "$how"
    else
        kill -s "$how" "$(cat "$WORK/pid")"
    fi
    code=$(wait_exit)
    [ "$code" = "$expected" ] || fail "$how: exit code $code, expected $expected"
    expect_terminal_restored
    expect_old_file
    expect_no_temporary
    echo "ok $how mid-run"
}

interrupt_mid_run C-c 130
interrupt_mid_run TERM 143
interrupt_mid_run HUP 129
interrupt_mid_run 'C-\' 131
interrupt_mid_run QUIT 131
interrupt_mid_run USR1 138
interrupt_mid_run ALRM 142
interrupt_mid_run RTMIN 162

write_old_file
start_visor 130 30
wait_for "Entrez valeur calibrage plateau"
type_keys 1 2
wait_cells 16 81 "12 " 5
type_keys C-c
code=$(wait_exit)
[ "$code" = 130 ] || fail "Ctrl+C on the entry screen: exit code $code"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "PASS interrupted_run"
