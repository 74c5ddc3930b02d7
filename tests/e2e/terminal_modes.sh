# The terminal as the tool takes it and gives it back: the operator's title
# comes back at the end and while the run is stopped by Ctrl+Z, Ctrl+S does not
# stop the run, and after a stop and a continue (the shell having put its own
# modes back meanwhile) the tool's modes and its whole screen are there again.
# The run is held a few marks in, and ended once it has gone on past Ctrl+S.
source "$(dirname "$0")/lib.sh" "$@"

pane_title() { tmx display -p -t t '#{pane_title}'; }

# Lines of a run at its fifth and twelfth marks of 80, and a few more.
FIVE_MARKS=240000
TWELVE_MARKS=570000
held_target "$FIVE_MARKS"
start_visor 130 30 "printf '\\033]0;operator title\\007';"
wait_for "Entrez valeur calibrage plateau"
[ "$(pane_title)" = "Tolvarinecraft | Norva" ] || fail "title while running: $(pane_title)"

pid=$(cat "$WORK/pid")
tty=$(tmx display -p -t t '#{pane_tty}')
kill -STOP "$pid"
stty -F "$tty" sane
printf 'shell output\r\n' > "$tty"
kill -CONT "$pid"
for ((i = 0; i < 50; i++)); do screen_text | grep -qF "shell output" || break; sleep 0.1; done
screen_text | grep -qF "shell output" && fail "the screen was not drawn again after SIGCONT"
# Ctrl+Z: while the run is stopped the terminal shows the operator's title,
# and the tool's once it continues. No job control here: the shell around the
# tool stops too, and both continue.
type_keys C-z
for ((i = 0; i < 50; i++)); do [ "$(pane_title)" = "operator title" ] && break; sleep 0.1; done
[ "$(pane_title)" = "operator title" ] || fail "title while stopped: $(pane_title)"
kill -CONT -- "-$(ps -o pgid= -p "$pid" | tr -d ' ')"
for ((i = 0; i < 50; i++)); do [ "$(pane_title)" = "Tolvarinecraft | Norva" ] && break; sleep 0.1; done
[ "$(pane_title)" = "Tolvarinecraft | Norva" ] || fail "title after the continue: $(pane_title)"
type_keys 0  # taken at once, without Enter, and not echoed by the terminal
wait_cells 16 81 "0 " 5
type_keys Enter
wait_for "température chauffe"
type_keys 2 1 0 Enter
wait_for "vitesse d'impression"
type_keys 3 0 0 Enter
wait_for "|=====" 60
wait_passed "$FIVE_MARKS"  # held there
type_keys C-s  # XOFF: with flow control on, the output and the run would stop here
pass_lines $((TWELVE_MARKS - FIVE_MARKS))
wait_for "|============" 60
end_held_target
expect_terminal_restored
expect_no_temporary
for ((i = 0; i < 20; i++)); do [ "$(pane_title)" = "operator title" ] && break; sleep 0.1; done
[ "$(pane_title)" = "operator title" ] || fail "title after the run: $(pane_title)"
# A locale whose character set is not UTF-8 (here ASCII, LC_ALL=C): the frame
# in the terminal's own line drawing (the alternate character set, shifted in
# and out), the letters without their accents.
start_visor 130 30 "export LC_ALL=C;"
wait_for "Entrez valeur calibrage plateau"
check_cells 11 4 "Objet 3d:         visiere avec trous pour carreaux"
check_cells 16 4 "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):"
row=$(tmx capture-pane -e -p -t t | sed -n 10p)
[ "$row" = " "$'\016'"l$(printf 'q%.0s' $(seq 116))k"$'\017' ] || fail "frame in the C locale: $(printf '%q' "$row")"
screen_text | LC_ALL=C grep -q "$(printf '[\200-\377]')" && fail "bytes outside ASCII in the C locale"
echo "PASS terminal_modes"
