# Bytes that nobody typed as values never reach a field: a terminal's reply
# arriving during entry, a mouse report, a sequence split by a pause, 8-bit
# controls. Mouse and focus reports, left on by an earlier program or turned on
# while the tool was stopped, are off while it runs.
source "$(dirname "$0")/lib.sh" "$@"

# Sends bytes as the terminal would, right after the keys before them.
send_bytes() { tmx send-keys -t t -H "$@"; }
mouse_flags() {
    tmx display -p -t t '#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_utf8_flag}#{mouse_sgr_flag}'
}
MOUSE_ON='\033[?1000h\033[?1002h\033[?1003h\033[?1005h\033[?1006h\033[?1004h'
# The first field comes to show `text` and nothing after it.
wait_height() { wait_cells 16 81 "$1 " 5; }
# The screen starts over, from a first field that was not empty: the first
# prompt, its field empty, and no prompt after it.
expect_restart() {
    wait_first_field_empty 5
    screen_text | grep -qF "température" && fail "the screen did not start over"
}

start_visor 130 30 "printf '$MOUSE_ON';"
wait_for "Entrez valeur calibrage plateau"
[ "$(mouse_flags)" = 000000 ] || fail "mouse reports on while the tool runs: $(mouse_flags)"

# Stopped, the mouse turned on by another program, continued: off again.
pid=$(cat "$WORK/pid")
tty=$(tmx display -p -t t '#{pane_tty}')
kill -STOP "$pid"
printf "$MOUSE_ON" > "$tty"
[ "$(mouse_flags)" != 000000 ] || fail "the mouse could not be turned on for the test"
kill -CONT "$pid"
for ((i = 0; i < 50; i++)); do [ "$(mouse_flags)" = 000000 ] && break; sleep 0.1; done
[ "$(mouse_flags)" = 000000 ] || fail "mouse reports on after a continue: $(mouse_flags)"

# tmux's version reply after a typed 1 (it would type 3.3), then Enter: once
# the next prompt shows, every byte before the Enter has been read.
type_keys 1
send_bytes 1b 50 3e 7c 74 6d 75 78 20 33 2e 33 61 1b 5c
send_bytes 1b 5d 31 31 3b 72 67 62 3a 38 39 2f 38 39 2f 38 39 07  # an OSC colour
type_keys Enter
wait_for "température chauffe"
check_cells 16 81 "1 "

# An X10 click (it would type 4), then the rest of 210.
type_keys 2
send_bytes 1b 5b 4d 20 34 2a
type_keys 1 0
wait_cells 17 87 "210 " 5
type_keys Enter
wait_for "vitesse d'impression"

# Delete with CSI as a UTF-8 C1 control (it would type 3): the screen starts over.
type_keys 3
send_bytes c2 9b 33 7e
expect_restart

# 1, then Delete split by a pause (it would type 13): the screen starts over.
# The pause is the case itself: no pause ends a key while a value is typed.
type_keys 1
wait_height 1
send_bytes 1b
sleep 0.5
send_bytes 5b 33 7e
expect_restart
# Escape, then 5 after a pause: Alt+5, which types nothing; then 7 types.
# The pause is the case itself, as above.
send_bytes 1b
sleep 0.5
type_keys 5 7
wait_height 7

type_keys C-c
code=$(wait_exit)
[ "$code" = 130 ] || fail "exit code $code after Ctrl+C"
expect_terminal_restored
[ "$(mouse_flags)" = 000000 ] || fail "mouse reports on after the tool: $(mouse_flags)"
echo "PASS terminal_replies"
