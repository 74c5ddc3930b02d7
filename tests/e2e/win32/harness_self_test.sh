# The harness of the Windows end-to-end tests on a program of its own
# (echo_keys.exe, which shows every console input record it reads): the records
# arrive exactly as written and one at a time, the screen buffer reads back
# with its characters and attributes, Ctrl+C reaches the program, and exit codes
# come through in full.
# Usage: harness_self_test.sh ECHO_KEYS.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

echo "previous good file" > "$RUN/echo_keys.out"
start_program 20000000

# The screen as the program set it up: ISO 8859-1 text, attributes, code pages.
wait_for "echo_keys prêt"
check_cells 0 0 "echo_keys prêt"
check_attributes 1 0 0007 0c07 0007 0006 0006 0007
check_cells 2 0 "records 0 batch 0"
check_info size "130 30"
check_info codepage "28591 28591"
check_info cursor_visible 0
check_info title echo_keys

# Each key as given: virtual key, character, scan code, control-key state; its
# press and its release are read in that order, each on its own.
KEYS=(
    "0x31:0x26:0x02|31 26 0002 00000000"       # the 1 key of a French keyboard: &
    "0x35:0x28:0x06|35 28 0006 00000000"       # the 5 key of a French keyboard: (
    "0x32:0xe9:0x03|32 e9 0003 00000000"       # the 2 key of a French keyboard: é
    "0x60:0x30:0x52:0x20|60 30 0052 00000020"  # keypad 0, Num Lock on
    "0x69:0x39:0x49:0x20|69 39 0049 00000020"  # keypad 9
    "0x6d:0x2d:0x4a:0x20|6d 2d 004a 00000020"  # keypad minus
    "0x6e:0x2e:0x53:0x20|6e 2e 0053 00000020"  # keypad decimal
    "0x03:0:0x46:0x108|03 00 0046 00000108"    # Ctrl+Break as a key: no control event
    "0x2e:0:0x53:0x100|2e 00 0053 00000100"    # Delete, an enhanced key
    "0xe9:0:0:0|e9 00 0000 00000000"
    "0xfe:0:0:0|fe 00 0000 00000000"
    "0x30|30 30 000b 00000000"                 # defaults: the US character and scan code
)
records=0
for entry in "${KEYS[@]}"; do
    key=${entry%%|*}
    fields=${entry#*|}
    type_keys "$key"
    check_cells $((3 + records % 8)) 0 "KEY 1 $fields"
    check_cells $((3 + (records + 1) % 8)) 0 "KEY 0 $fields"
    records=$((records + 2))
done
# Every read returned one record: the driver waited for each to be taken.
check_cells 2 0 "records $records batch 1 "
check_cells 12 0 "&(é09-.0 "

# The third Enter starts writing the file; Ctrl+C in the middle of it.
type_keys 0x0d 0x0d 0x0d
wait_for "line "
code=$(interrupt)
[ "$code" = 3221225786 ] || fail "exit code $code after Ctrl+C, expected 0xC000013A"
code=$(shell_exit_code)
[ "$code" = 58 ] || fail "the shell saw exit code $code after Ctrl+C, expected 58 (0x3A)"
[ "$(cat "$RUN/echo_keys.out")" = "previous good file" ] || fail "the previous file was changed"
expect_only_files echo_keys.out

# A whole short run: the file is written, the program waits for a key, and the
# key's character (0x2a) is its exit code.
start_program 2000
wait_for "records 0 batch 0"
type_keys 0x0d 0x0d 0x0d
wait_for "written echo_keys.out"
[ "$(wc -l < "$RUN/echo_keys.out")" = 2000 ] || fail "not 2000 lines"
[ "$(tail -1 "$RUN/echo_keys.out")" = "line 2000" ] || fail "last line: $(tail -1 "$RUN/echo_keys.out")"
sleep 1
expect_running
code=$(type_keys_to_end 0x51:0x2a)
[ "$code" = 42 ] || fail "exit code $code, expected 42"
code=$(shell_exit_code)
[ "$code" = 42 ] || fail "the shell saw exit code $code, expected 42"
expect_only_files echo_keys.out
echo "PASS harness_self_test"
