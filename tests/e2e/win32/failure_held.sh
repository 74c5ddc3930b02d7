# A failure in a console of the tool's own, as a double-click opens it (wine
# gives the program started here a console of its own too): the message stays
# on the screen until a key is pressed, then the tool ends with its failure's
# exit code. Keys typed before the message do not take it away.
# Usage: failure_held.sh VISOR.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

# expect_held MESSAGE: the message shows and the program waits; a modifier
# key alone does not end the wait, another key does, with exit code 1.
expect_held() {
    wait_for "$1"
    expect_running
    type_keys 0x10
    expect_running
    [ "$(type_keys_to_end 0x41)" = 1 ] || fail "exit code after the key: not 1"
}

# The entry screen, then a zadudo0.g that cannot be replaced.
echo "previous print" > "$RUN/zadudo0.g"
chmod a-w "$RUN/zadudo0.g"
start_program
type_entries 0 210 300
expect_held "zadudo0.g"
[ "$(cat "$RUN/zadudo0.g")" = "previous print" ] || fail "the previous file changed"
chmod u+w "$RUN/zadudo0.g"

# A scripted run into a folder that is not there.
start_program --z-start 0 --temperature 210 --speed 300 --output "nowhere/v.g"
expect_held "nowhere"
echo "PASS failure_held (windows)"
