# Refused and aborted entries start the whole screen again.
source "$(dirname "$0")/lib.sh" "$@"

start_visor 130 30
wait_for "Entrez valeur calibrage plateau"
type_keys 0 Enter
wait_for "température chauffe"
type_keys 1 6 9 Enter
wait_for "Erreur:           nombre entré invalide" 3
# After the pause the screen starts again: only the first prompt, empty.
wait_gone "Erreur" 8
wait_first_field_empty 5
screen_text | grep -qF "température" && fail "the second prompt is still shown"

# Backspace in the second field: back to the first at once, no message.
type_keys 5 - 3 Enter
wait_for "température chauffe"
type_keys 2 BSpace
wait_gone "température" 5
screen_text | grep -qF "Erreur" && fail "an abort shows no message"

# Delete in the third field, after Shift+3, which types nothing: the 5 after
# it is the field's first character.
wait_first_field_empty 5
type_keys 0 Enter
wait_for "température chauffe"
type_keys 2 1 0 Enter
wait_for "vitesse d'impression"
type_keys '#' 5
wait_cells 18 79 "5 " 5
type_keys DC
wait_gone "vitesse" 5

# Symbols type nothing, whatever the keyboard: of the AZERTY top row without
# Shift only the minus types, and US Shift+1 nothing; then Ctrl+C on the entry screen.
wait_first_field_empty 5
type_keys '&' 'é' '"' "'" '(' '-' 'è' '_' 'ç' 'à' '!' 2
wait_cells 16 81 "-2 " 5
type_keys C-c
code=$(wait_exit)
[ "$code" = 130 ] || fail "exit code $code after Ctrl+C"
expect_terminal_restored
[ -z "$(ls -A "$RUN")" ] || fail "files left: $(ls -A "$RUN")"
echo "PASS refused_entry"
