# Failures from outside: each gives a clear message, its exit code, a usable
# terminal, the previous zadudo0.g intact and no temporary file.
source "$(dirname "$0")/lib.sh" "$@"

expect_message() {  # the message is printed once the terminal is restored
    screen_text | grep -qF -- "$1" || fail "message not shown: $1"
}

# The directory is not writable (as an ordinary user: root writes anywhere).
write_old_file
start_visor 130 30 "" "setpriv --reuid=65534 --regid=65534 --clear-groups"
type_entries 0 210 300
code=$(wait_exit)
[ "$code" = 1 ] || fail "unwritable directory: exit code $code"
expect_message "Cannot create zadudo0.g: Permission denied"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "ok unwritable directory"

# The file size limit is reached in the middle of a run (a stand-in for a full disk).
write_old_file
start_visor 130 30 "ulimit -f 20000; trap '' XFSZ;"
type_entries 0 210 300
code=$(wait_exit 120)
[ "$code" = 1 ] || fail "file size limit: exit code $code"
expect_message "Cannot write zadudo0.g: File too large"
screen_text | grep -qF "Fichier créé" && fail "completion line shown for a failed file"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "ok file size limit"

# Standard output or input not a terminal, or no usable terminal type.
check_not_a_terminal() {  # description, shell commands before, redirections, output file
    write_old_file
    start_visor 130 30 "$2" "" "$3"
    code=$(wait_exit)
    [ "$code" = 255 ] || fail "$1: exit code $code"
    if [ -n "$4" ]; then
        [ "$(cat "$4")" = "GetStdHandle error" ] || fail "$1: message '$(cat "$4")'"
        rm -f "$4"
    else
        expect_message "GetStdHandle error"
    fi
    expect_terminal_restored
    expect_old_file
    expect_no_temporary
    echo "ok $1"
}
check_not_a_terminal "standard output to a file" "" "> '$WORK/out.txt'" "$WORK/out.txt"
check_not_a_terminal "standard input at end of file" "" "< /dev/null" ""
check_not_a_terminal "TERM unset" "unset TERM;" "" ""
check_not_a_terminal "TERM unknown" "export TERM=no-such-terminal;" "" ""

# Without any terminal at all, as CI runs.
( cd "$RUN" && "$VISOR" < /dev/null > "$WORK/out.txt" 2>&1 )
code=$?
[ "$code" = 255 ] || fail "no terminal: exit code $code"
[ "$(cat "$WORK/out.txt")" = "GetStdHandle error" ] || fail "no terminal: $(cat "$WORK/out.txt")"
echo "PASS fault_matrix"
