# The terminal resized while typing and during a run: a notice while too small,
# the whole screen again once large enough, nothing lost. The run goes slowly,
# into a FIFO read at a set pace, and is ended past its fifth mark of 80.
source "$(dirname "$0")/lib.sh" "$@"

FIVE_MARKS=240000  # lines
# At most 80,000 lines a second: the whole object in 47 s or more.
paced_target 4000
start_visor 130 30
wait_for "Entrez valeur calibrage plateau"
# Three values typed while the notice hides the form type nothing: no run
# starts. The tool reads them at once; the pause lets it before the enlarging.
for size in "20 5" "1 1"; do
    tmx resize-window -t t -x "${size% *}" -y "${size#* }"
    wait_terminal_size "${size% *}" "${size#* }" 5
    wait_gone "Entrez valeur calibrage plateau" 5
    type_keys 0 Enter 2 1 0 Enter 3 0 0 Enter
    sleep 1
    tmx resize-window -t t -x 130 -y 30
    wait_gone "Min" 5
    wait_first_field_empty 5
    screen_text | grep -qF "température chauffe" && fail "a value typed under a $size notice was taken"
done
# Typed ahead: the 2 after the first Enter is the temperature's.
type_keys 0 Enter 2
wait_for "température chauffe"
wait_cells 17 87 "2 " 5
tmx resize-window -t t -x 80 -y 24
wait_for "Agrandissez la fenêtre" 5
# A key typed under the notice in the middle of a field types nothing.
type_keys 9
sleep 1
tmx resize-window -t t -x 130 -y 30
wait_gone "Agrandissez" 5
check_cells 17 87 "2 "
# The rest of the values typed ahead in one go: the run starts from them.
type_keys 1 0 Enter 3 0 0 Enter
wait_cells 17 87 "210" 5  # no typed character lost
wait_cells 18 79 "300" 5
wait_for "|==" 60
tmx resize-window -t t -x 80 -y 24
wait_for "Agrandissez la fenêtre : 119 x 22 au minimum (actuellement 80 x 24)" 5
tmx resize-window -t t -x 40 -y 10
wait_for "Minimum 119 x 22, actuellement 40 x 10" 5
tmx resize-window -t t -x 20 -y 5
wait_for "Min 119x22 ici 20x5" 5
tmx resize-window -t t -x 125 -y 26
wait_cells 4 35 "Tolvarinecraft - Impression 3d norva zozezu" 5
screen_text | grep -qF "119" && fail "a notice stayed"
check_cells 4 35 "Tolvarinecraft - Impression 3d norva zozezu"
check_cells 11 4 "Objet 3d:         visière avec trous pour carreaux"
check_cells 17 4 "Entrez valeur température chauffe (dépend du filament comprise entre 170 et 270):  210"
# The run goes on where it was: the bar drawn whole at the new size, and the
# lines written across the resizes those of the reference, none lost.
wait_passed "$FIVE_MARKS"
wait_for "|=====" 60
screen_row 14 | grep -Eq '^ .  Progression:      \|=+ +[0-9]+ %' || fail "progress bar: $(screen_row 14)"
"$GCODE_DUMP" "$WORK/reference.g" 0 210 300
cmp <(sed -n "2,${FIVE_MARKS}p" "$WORK/passed") <(sed -n "2,${FIVE_MARKS}p" "$WORK/reference.g") \
    || fail "the lines written across the resizes differ from the reference"
end_held_target
# A terminal that reports a size of 0 x 0 has no known size: the screen is
# drawn whole without a notice of a made-up size, and the first real size that
# comes is followed.
start_visor 130 30 "stty rows 0 cols 0;"
wait_for "Entrez valeur calibrage plateau"
check_cells 4 35 "Tolvarinecraft - Impression 3d norva zozezu"
screen_text | grep -qE "Agrandissez|Min" && fail "a notice for a size of 0 x 0"
tmx resize-window -t t -x 100 -y 30
wait_for "Agrandissez la fenêtre : 119 x 22 au minimum (actuellement 100 x 30)" 5
tmx resize-window -t t -x 130 -y 30
wait_gone "Agrandissez" 5
echo "PASS resized_run"
