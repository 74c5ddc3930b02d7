# Keys other than the entry keys type nothing, whatever bytes the terminal
# sends for them, and the run goes on with exactly the keys typed. The terminal
# type is xterm-256color, whose description names many of these keys, so that
# its strings are decoded as keys and not as characters. The run is held at
# its first lines, which show the values it took, then ended.
source "$(dirname "$0")/lib.sh" "$@"

# Sends bytes as a terminal would for a key (tmux passes them on unchanged),
# right after the keys before them: the program splits them without pauses.
send_bytes() { tmx send-keys -t t -H "$@"; }

held_target 2
start_visor 130 30 "export TERM=xterm-256color;"
wait_for "Entrez valeur calibrage plateau"
type_keys 0 . 3
send_bytes 1b 5b 31 3b 35 43  # Ctrl+Right
type_keys Enter
wait_for "température chauffe"
type_keys 2
send_bytes 1b 5b 33 3b 36 7e  # Ctrl+Shift+Delete
type_keys 1
send_bytes 1b 5b 31 3b 33 41  # Alt+Up
send_bytes 1b 5b 39 39 7e     # a key no description names
type_keys 0 Enter
wait_for "vitesse d'impression"
type_keys 3
send_bytes 1b 5b 35 3b 35 7e  # Ctrl+PgUp
send_bytes 1b 5b 31 35 7e     # F5
type_keys 0 0 Enter
wait_passed 2
check_cells 16 81 "0.3 "
check_cells 17 87 "210 "
check_cells 18 79 "300 "
[ "$(sed -n 2p "$WORK/passed")" = "; With z_start: 0.3 heat temp: 210 speed: 300" ] \
    || fail "line 2: $(sed -n 2p "$WORK/passed")"
end_held_target
echo "PASS other_keys"
