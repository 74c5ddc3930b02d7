# Failures from outside: each gives a clear message, its exit code, a usable
# terminal, the previous zadudo0.g intact and no temporary file.
source "$(dirname "$0")/lib.sh" "$@"

expect_message() {  # the message is printed once the terminal is restored
    screen_text | grep -qF -- "$1" || fail "message not shown: $1"
}

# Refused as soon as the values are in, before anything is generated: each case
# sets up the run directory, runs the program as ROOT_OR_USER, and expects the
# message within a few seconds.
AS_NOBODY="setpriv --reuid=65534 --regid=65534 --clear-groups"
refused_before_generating() {  # description, set-up commands, wrapper, message[, "at start"]
    write_old_file
    eval "$2"
    start_visor 130 30 "" "$3"
    # A target that no run could write is refused before anything is asked.
    [ "${5:-}" = "at start" ] || type_entries 0 210 300
    code=$(wait_exit 5)
    [ "$code" = 1 ] || fail "$1: exit code $code"
    expect_message "$4"
    expect_terminal_restored
    expect_no_temporary
    echo "ok $1"
}
# As root the run goes as nobody, whom the folder's and the file's
# permissions keep out; as anyone else as that user, with the folder's write
# permission taken away too.
if [ "$(id -u)" = 0 ]; then
    AS_OTHER=$AS_NOBODY
    UNWRITABLE=755
else
    AS_OTHER=""
    UNWRITABLE=555
fi
refused_before_generating "unwritable directory" "chmod $UNWRITABLE '$RUN'" "$AS_OTHER" \
    "Cannot create a temporary file in $RUN for zadudo0.g: Permission denied"
expect_old_file
chmod 755 "$RUN"
refused_before_generating "read-only zadudo0.g" "chmod 777 '$RUN'; chmod 444 '$RUN/zadudo0.g'" \
    "$AS_OTHER" "Cannot create zadudo0.g: Permission denied"
expect_old_file
chmod 755 "$RUN"; chmod 644 "$RUN/zadudo0.g"
refused_before_generating "zadudo0.g is a directory" "rm -f '$RUN/zadudo0.g'; mkdir '$RUN/zadudo0.g'" \
    "" "Cannot create zadudo0.g: Is a directory" "at start"
rmdir "$RUN/zadudo0.g"
mkdir -p "$WORK/card"
refused_before_generating "dangling link" "rm -f '$RUN/zadudo0.g'; ln -s '$WORK/card/none.g' '$RUN/zadudo0.g'" \
    "" "Cannot create zadudo0.g: it is a link to $WORK/card/none.g, which does not exist." "at start"
refused_before_generating "link to a folder" "rm -f '$RUN/zadudo0.g'; ln -s '$WORK/card' '$RUN/zadudo0.g'" \
    "" "Cannot create zadudo0.g: it is a link to the folder $WORK/card." "at start"
rm -f "$RUN/zadudo0.g"
# Another run writing zadudo0.g holds the lock on .zadudo0.g.visor-lock, as
# this shell does here: refused, and the lock file left to its holder.
write_old_file
exec {LOCKFD}> "$RUN/.zadudo0.g.visor-lock"
flock -n $LOCKFD || fail "cannot take the lock"
start_visor 130 30
type_entries 0 210 300
code=$(wait_exit 5)
[ "$code" = 1 ] || fail "another run writing: exit code $code"
expect_message "Cannot create zadudo0.g: another run or another program holds its lock file"
expect_terminal_restored
[ "$(ls -A "$RUN" | tr '\n' ' ')" = ".zadudo0.g.visor-lock zadudo0.g " ] || fail "left: $(ls -A "$RUN")"
exec {LOCKFD}>&-
rm "$RUN/.zadudo0.g.visor-lock"
expect_old_file
echo "ok another run writing"
if [ "$(id -u)" = 0 ]; then
    refused_before_generating "another user's file in a sticky folder" \
        "chmod 1777 '$RUN'; chmod 666 '$RUN/zadudo0.g'" "$AS_NOBODY" \
        "Cannot replace zadudo0.g: it belongs to root, and in the folder $RUN (sticky bit set)"
    expect_old_file
    chmod 755 "$RUN"; chmod 644 "$RUN/zadudo0.g"
else
    echo "skip sticky folder: needs root, for a file of another user"
fi

# The current folder removed before the start: said before anything is asked.
write_old_file
start_visor 130 30 "mkdir gone; cd gone; rmdir ../gone;"
code=$(wait_exit 5)
[ "$code" = 1 ] || fail "current folder removed: exit code $code"
expect_message "Cannot create zadudo0.g: the current folder $RUN/gone has been removed."
expect_terminal_restored
expect_old_file
echo "ok current folder removed"

# A writable file that is replaced keeps its permission bits and, as root, its
# owner; the temporary file that a killed run left is removed and reported; Ctrl+C
# at the final wait, with the file in place, ends the run as a key does.
write_old_file
chmod 600 "$RUN/zadudo0.g"
owner=$(stat -c %u:%g "$RUN/zadudo0.g")
if [ "$(id -u)" = 0 ]; then chown 65534:65534 "$RUN/zadudo0.g"; owner=65534:65534; fi
echo partial > "$RUN/.zadudo0.g.visor-tmp-0123abcd"
start_visor 130 30
type_entries 0 210 300
wait_for "Fichier créé" 180
type_keys C-c
code=$(wait_exit)
[ "$code" = 0 ] || fail "Ctrl+C at the final wait: exit code $code"
[ "$(stat -c %a "$RUN/zadudo0.g")" = 600 ] || fail "mode $(stat -c %a "$RUN/zadudo0.g"), expected 600"
[ "$(stat -c %u:%g "$RUN/zadudo0.g")" = "$owner" ] || fail "owner $(stat -c %u:%g "$RUN/zadudo0.g"), expected $owner"
expect_message "Fichier créé:     $RUN/zadudo0.g"
expect_message "Removed a temporary file (8 bytes) that an earlier run left in $RUN."
expect_message "Filament:"
expect_terminal_restored
expect_no_temporary
echo "ok permissions and owner kept, leftover removed, Ctrl+C at the final wait"

# A CPU-time limit (SIGXCPU before SIGKILL) ends the run cleanly.
write_old_file
start_visor 130 30 "" "prlimit --cpu=1:30"
type_entries 0 210 300
code=$(wait_exit 120)
[ "$code" = 152 ] || fail "CPU-time limit: exit code $code"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "ok CPU-time limit"

# The file size limit is reached in the middle of a run (a stand-in for a full
# disk); SIGXFSZ must not kill the program.
write_old_file
start_visor 130 30 "" "prlimit --fsize=10000000"
type_entries 0 210 300
code=$(wait_exit 120)
[ "$code" = 1 ] || fail "file size limit: exit code $code"
expect_message "Cannot write zadudo0.g: File too large"
screen_text | grep -qF "Fichier créé" && fail "completion line shown for a failed file"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "ok file size limit"

# Too little memory: no crash, a message, the terminal restored. Where the
# memory runs out varies from run to run (address layout): allocating, or the
# generator thread's stack.
write_old_file
start_visor 130 30 "" "prlimit --as=14000000"
type_entries 0 210 300
code=$(wait_exit 60)
[ "$code" = 1 ] || fail "memory limit: exit code $code"
screen_text | grep -qE "^(Out of memory\.|Cannot create thread\.)$" || fail "memory limit: no message"
expect_terminal_restored
expect_old_file
expect_no_temporary
echo "ok memory limit"

# zadudo0.g is a FIFO that no program reads yet: the screen says at once that
# the run waits for a reader, and the line goes once one comes.
rm -f "$RUN/zadudo0.g"
mkfifo "$RUN/zadudo0.g"
start_visor 130 30
type_entries 0 210 300
wait_for "zadudo0.g is a FIFO that no program reads yet: waiting for one to read it (Ctrl+C ends the run)." 10
cat "$RUN/zadudo0.g" > /dev/null &
reader=$!
wait_for "Fichier créé" 180
screen_text | grep -qF "no program reads yet" && fail "FIFO: the waiting line stays"
type_keys Enter
code=$(wait_exit)
wait "$reader"
[ "$code" = 0 ] || fail "FIFO without a reader: exit code $code"
[ -p "$RUN/zadudo0.g" ] || fail "FIFO: no longer a FIFO"
expect_terminal_restored
expect_no_temporary
rm "$RUN/zadudo0.g"
echo "ok FIFO without a reader"

# zadudo0.g written by something else during a scripted run: it is kept, the
# new file is left beside it, and the run fails saying so.
write_old_file
(cd "$RUN" && exec "$VISOR" --z-start 0 --temperature 210 --speed 300 > "$WORK/out" 2> "$WORK/err") &
run=$!
for _ in $(seq 100); do
    compgen -G "$RUN/.zadudo0.g.visor-tmp-*" > /dev/null && break
    sleep 0.1
done
echo MINE > "$RUN/zadudo0.g"
wait "$run" && fail "target changed: exit code 0"
[ "$(cat "$WORK/err")" = "zadudo0.g changed during the run, so it was not replaced: it stays as it now is, and the new file is $RUN/zadudo0.g.new." ] \
    || fail "target changed: '$(cat "$WORK/err")'"
[ "$(cat "$RUN/zadudo0.g")" = MINE ] || fail "target changed: not kept"
"$GCODE_DUMP" "$WORK/reference.g" 0 210 300
cmp <(tail -n +2 "$RUN/zadudo0.g.new") <(tail -n +2 "$WORK/reference.g") || fail "target changed: new file"
[ "$(ls -A "$RUN" | tr '\n' ' ')" = "zadudo0.g zadudo0.g.new " ] || fail "left: $(ls -A "$RUN")"
rm "$RUN/zadudo0.g.new" "$WORK/reference.g"
echo "ok target changed during the run"

# Standard output or input not a terminal, or no usable terminal type: the
# message names the cause, on the terminal, or on standard error as well when
# standard output goes into a file.
check_not_a_terminal() {  # description, shell commands before, redirections, output file, cause
    local message="GetStdHandle error: $5"
    write_old_file
    start_visor 130 30 "$2" "" "$3"
    code=$(wait_exit)
    [ "$code" = 255 ] || fail "$1: exit code $code"
    if [ -n "$4" ]; then
        [ "$(cat "$4")" = "$message" ] || fail "$1: message '$(cat "$4")'"
        rm -f "$4"
    fi
    [ "$(screen_text | grep -cF -- "GetStdHandle")" = 1 ] || fail "$1: not one message shown"
    expect_message "$message"
    expect_terminal_restored
    expect_old_file
    expect_no_temporary
    echo "ok $1"
}
check_not_a_terminal "standard output to a file" "" "> '$WORK/out.txt'" "$WORK/out.txt" \
    "no terminal on standard output"
check_not_a_terminal "standard input at end of file" "" "< /dev/null" "" \
    "no terminal on standard input"
check_not_a_terminal "TERM unset" "unset TERM;" "" "" "TERM is not set"
check_not_a_terminal "TERM unknown" "export TERM=no-such-terminal;" "" "" \
    'the terminal type "no-such-terminal" is unknown'
check_not_a_terminal "TERM dumb" "export TERM=dumb;" "" "" \
    'the terminal type "dumb" cannot move the cursor'
# TERM is repeated with its controls escaped: the window's title stays.
check_not_a_terminal "TERM with controls" 'export TERM="$(printf "\033]2;pwned\007")";' "" "" \
    'the terminal type "\e]2;pwned\x07" is unknown'
[ "$(tmx display-message -p -t t '#{pane_title}')" != pwned ] || fail "TERM with controls: title"

# Without any terminal at all, as CI runs: on both outputs.
( cd "$RUN" && "$VISOR" < /dev/null > "$WORK/out.txt" 2> "$WORK/err.txt" )
code=$?
[ "$code" = 255 ] || fail "no terminal: exit code $code"
for output in out err; do
    [ "$(cat "$WORK/$output.txt")" = "GetStdHandle error: no terminal on standard output" ] \
        || fail "no terminal: standard $output '$(cat "$WORK/$output.txt")'"
done
echo "PASS fault_matrix"
