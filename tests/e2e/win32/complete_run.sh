# A whole run of the Windows build as an operator does it: three values, the
# completion line, then the final key, which alone ends the program. The screen
# is read from the console buffer: texts, frame attributes, title, code pages.
# Usage: complete_run.sh VISOR.exe CONSOLE_DRIVER.exe GCODE_DUMP.exe
# shellcheck disable=SC2046  # lists of attributes are split into words on purpose
source "$(dirname "$0")/lib_wine.sh" "$1" "$2"
GCODE_DUMP=$(readlink -f "$3")

# The reference, made while nothing else runs.
(cd "$WORK" && "$WINE" "$GCODE_DUMP" reference.g 0 210 300 < /dev/null) || fail "no reference file"

echo "previous good file" > "$RUN/zadudo0.g"
start_program
type_entries 0 210 300
# A whole run under wine takes about 7 s on two free cores, and up to 80 s with
# one of them busy elsewhere; the screen is looked at every 2 s.
wait_for "Fichier créé" 480 2

# The screen against the layout (columns count characters).
spaces() { printf ' %.0s' $(seq "$1"); }
# One value $2 times, as separate words: the attributes of a run of cells.
repeat() { printf "$1%.0s " $(seq "$2"); }
check_cells 4 35 "Tolvarinecraft - Impression 3d norva zozezu"
check_cells 11 4 "Objet 3d:         visière avec trous pour carreaux"
check_cells 12 4 "Version:          1.2.0 - 11/11/2024"
check_cells 13 4 "Ecriture gcode:   M109 S0$(spaces 56)"
check_cells 14 4 "Progression:      |$(printf '=%.0s' $(seq 80))|"
check_cells 14 106 "  100 %"
check_cells 15 4 "Fichier créé:     zadudo0.g (dans répertoire courant)"
check_cells 16 4 "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):  0 "
check_cells 17 4 "Entrez valeur température chauffe (dépend du filament comprise entre 170 et 270):  210 "
check_cells 18 4 "Entrez valeur vitesse d'impression (300 fortement conseillé maximum 600):  300 "
check_cells 19 4 "Filament:         44,21 m (environ 132 g de PLA 1,75 mm)"
check_cells 20 4 "Durée minimale:   21 h 52 min à F300 (sans accélérations)"
# The frame: a rectangle of box-drawing characters around columns 1 to 118,
# rows 9 to 21.
lines() { printf '─%.0s' $(seq "$1"); }
check_cells 9 1 "┌$(lines 116)┐"
check_cells 21 1 "└$(lines 116)┘"
for row in 10 15 20; do
    check_cells "$row" 1 "│"
    check_cells "$row" 118 "│"
done
# Every cell of the console, 130 x 30, at the text attribute but the banner's:
# the frame has no grid-line bits (which consoles draw only under East Asian
# code pages, and which would double the lines).
check_info size "130 30"
words() { echo "$*"; }
text_row=$(words $(repeat 0007 130))
banner_row=$(words $(repeat 0007 35) $(repeat 0006 43) $(repeat 0007 52))
expected=$(for row in $(seq 0 29); do
    if [ "$row" = 4 ]; then echo "$banner_row"; else echo "$text_row"; fi
done)
got=$(drive attrs) || fail "the attributes could not be read"
[ "$got" = "$expected" ] || fail "attributes, expected < > got:
$(diff <(echo "$expected") <(echo "$got") | cut -c1-200)"
check_info title "Tolvarinecraft | Norva"
check_info codepage "28591 28591"
check_info cursor_visible 0

# The program waits for a key, however long it takes.
sleep 3
expect_running
code=$(type_keys_to_end 0x58)
[ "$code" = 0 ] || fail "exit code $code"
code=$(shell_exit_code)
[ "$code" = 0 ] || fail "the shell saw exit code $code"
expect_only_files zadudo0.g

# The file: the whole object, byte for byte but for the time stamp.
f="$RUN/zadudo0.g"
[ "$(wc -l < "$f")" = 3758388 ] || fail "line count $(wc -l < "$f")"
head -1 "$f" | grep -Eq '^; Generated at [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}$' \
    || fail "time stamp line: $(head -1 "$f")"
cmp <(tail -n +2 "$f") <(tail -n +2 "$WORK/reference.g") || fail "file differs from the reference"
echo "PASS complete_run (windows)"
