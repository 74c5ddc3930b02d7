# A whole run as an operator does it: three values, the completion line, a key.
# The window is made too small during the run, then large enough again: the
# screen comes back whole, the bar goes on to its end, and the file is still
# the whole object, byte for byte.
source "$(dirname "$0")/lib.sh" "$@"

write_old_file
# The locale from LANG alone: a UTF-8 one, whose é and è the program draws.
start_visor 130 30 "unset LC_ALL LC_CTYPE; export LANG=C.UTF-8;"
type_entries 0 210 300
wait_for "|=====" 60
tmx resize-window -t t -x 80 -y 24
wait_for "Agrandissez la fenêtre" 5
tmx resize-window -t t -x 125 -y 26
wait_gone "Agrandissez" 5
wait_for "Fichier créé" 180

# The screen against the layout (columns count characters).
check_cells 4 35 "Tolvarinecraft - Impression 3d norva zozezu"
check_cells 9 1 "┌$(printf '─%.0s' $(seq 116))┐"
check_cells 10 1 "│"
check_cells 10 118 "│"
check_cells 21 1 "└$(printf '─%.0s' $(seq 116))┘"
check_cells 11 4 "Objet 3d:         visière avec trous pour carreaux"
check_cells 12 4 "Version:          1.2.0 - 11/11/2024"
check_cells 13 4 "Ecriture gcode:   M109 S0$(printf ' %.0s' $(seq 56))"
check_cells 14 4 "Progression:      |$(printf '=%.0s' $(seq 80))|"
check_cells 14 106 "  100 %"
check_cells 15 4 "Fichier créé:     zadudo0.g (dans répertoire courant)"
check_cells 16 4 "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):  0"
check_cells 17 4 "Entrez valeur température chauffe (dépend du filament comprise entre 170 et 270):  210"
check_cells 18 4 "Entrez valeur vitesse d'impression (300 fortement conseillé maximum 600):  300"
# The print summary, inside the frame below the prompts.
SUMMARY_FILAMENT="Filament:         44,21 m (environ 132 g de PLA 1,75 mm)"
SUMMARY_DURATION="Durée minimale:   21 h 52 min à F300 (sans accélérations)"
check_cells 19 1 "│  $SUMMARY_FILAMENT"
check_cells 20 1 "│  $SUMMARY_DURATION"
check_cells 19 118 "│"
check_cells 20 118 "│"

type_keys x
code=$(wait_exit)
[ "$code" = 0 ] || fail "exit code $code"
expect_terminal_restored
expect_no_temporary
# The result on the restored terminal, in its encoding (UTF-8): the file with
# its full path, the same two summary lines, and where the nozzle goes, which
# the frame leaves no room for on the screen.
SUMMARY_FOOTPRINT="Emprise:          X -90 à 93,8 ; Y -96,4 à 74 ; Z 0 à 194,1 (origine au centre du plateau)"
screen_text | grep -qxF "Fichier créé:     $RUN/zadudo0.g" || fail "no result line with the full path"
screen_text | grep -qxF "$SUMMARY_FILAMENT" || fail "summary not printed: $SUMMARY_FILAMENT"
screen_text | grep -qxF "$SUMMARY_DURATION" || fail "summary not printed: $SUMMARY_DURATION"
screen_text | grep -qxF "$SUMMARY_FOOTPRINT" || fail "summary not printed: $SUMMARY_FOOTPRINT"

# The file: the whole object, byte for byte but for the time stamp.
f="$RUN/zadudo0.g"
[ "$(wc -l < "$f")" = 3758388 ] || fail "line count $(wc -l < "$f")"
head -1 "$f" | grep -Eq '^; Generated at [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}$' \
    || fail "time stamp line: $(head -1 "$f")"
[ "$(sed -n 2p "$f")" = "; With z_start: 0 heat temp: 210 speed: 300" ] || fail "line 2: $(sed -n 2p "$f")"
[ "$(sed -n 10p "$f")" = "G1 F300 E0.012 X-90.000 Y-35.000" ] || fail "line 10"
[ "$(sed -n 18807p "$f")" = "G1 F300 X90.000 Y-35.000 Z0.000" ] || fail "line 18807"
[ "$(tail -5 "$f" | tr '\n' '|')" = "G1 Z194.103|G92 E0.0|G28|M106 S0|M109 S0|" ] || fail "last lines"
! grep -q $'\r' "$f" || fail "carriage return in the file"
"$GCODE_DUMP" "$WORK/reference.g" 0 210 300
cmp <(tail -n +2 "$f") <(tail -n +2 "$WORK/reference.g") || fail "file differs from the reference"
echo "PASS complete_run"
