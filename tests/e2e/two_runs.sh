# Two scripted runs at once, as two processes. While a first run writes
# zadudo0.g, a second run into it is refused before generating, with exit code
# 1 and a message saying so, and a run into another file of the same folder
# completes; then the first completes with its own values.
source "$(dirname "$0")/lib.sh" "$@"

OUT="$WORK/card"
mkdir "$OUT"
echo "previous good file" > "$OUT/zadudo0.g"

# Every thread of process $1 is stopped.
all_stopped() {
    local task
    for task in /proc/"$1"/task/*/stat; do
        [ "$(sed 's/.*) //' "$task" | cut -d' ' -f1)" = T ] || return 1
    done
}

# Runs the tool with values $1 $2 $3 into $4; exit code, standard output and
# error in $WORK/NAME.code, .out and .err, NAME being $5.
scripted() {
    (cd "$RUN" && "$VISOR" --z-start "$1" --temperature "$2" --speed "$3" --output "$4" --quiet \
        < /dev/null > "$WORK/$5.out" 2> "$WORK/$5.err")
    echo $? > "$WORK/$5.code"
}

# The first run, stopped while it writes: its temporary file exists, so it
# holds the lock, and stopped it cannot end before the others have run.
(cd "$RUN" && exec "$VISOR" --z-start 0 --temperature 210 --speed 300 --output "$OUT/zadudo0.g" \
    --quiet < /dev/null > "$WORK/first.out" 2> "$WORK/first.err") &
first=$!
trap 'kill -KILL "$first" 2>/dev/null; cleanup' EXIT
for ((i = 0; i < 400; i++)); do
    compgen -G "$OUT/.zadudo0.g.visor-tmp-*" > /dev/null && break
    sleep 0.05
done
kill -STOP "$first"
for ((i = 0; i < 100; i++)); do
    all_stopped "$first" && break
    sleep 0.05
done
all_stopped "$first" || fail "the first run did not stop (or had ended)"
temporary=$(compgen -G "$OUT/.zadudo0.g.visor-tmp-*") || fail "the first run was not writing when stopped"
[ -e "$OUT/.zadudo0.g.visor-lock" ] || fail "the first run has no lock file: $(ls -A "$OUT")"

# A second run into the same file: refused, the first run's files untouched.
scripted 1 220 600 "$OUT/zadudo0.g" second
[ "$(cat "$WORK/second.code")" = 1 ] || fail "second run: exit code $(cat "$WORK/second.code")"
[ "$(cat "$WORK/second.err")" = "Cannot create $OUT/zadudo0.g: another run or another program holds its lock file $OUT/.zadudo0.g.visor-lock." ] \
    || fail "second run: standard error '$(cat "$WORK/second.err")'"
[ ! -s "$WORK/second.out" ] || fail "second run: standard output '$(cat "$WORK/second.out")'"
[ -e "$temporary" ] && [ -e "$OUT/.zadudo0.g.visor-lock" ] \
    || fail "the refused run touched the first run's files: $(ls -A "$OUT")"
[ "$(cat "$OUT/zadudo0.g")" = "previous good file" ] || fail "the refused run changed zadudo0.g"
echo "ok same file refused"

# A run into another file of the folder: written whole, with its own values.
scripted 1 220 600 "$OUT/other.g" other
[ "$(cat "$WORK/other.code")" = 0 ] \
    || fail "other file: exit code $(cat "$WORK/other.code"): $(cat "$WORK/other.err")"
[ "$(head -1 "$WORK/other.out")" = "Fichier créé:     $OUT/other.g" ] \
    || fail "other file: result '$(head -1 "$WORK/other.out")'"
"$GCODE_DUMP" "$WORK/reference.g" 1 220 600
cmp <(tail -n +2 "$OUT/other.g") <(tail -n +2 "$WORK/reference.g") \
    || fail "other.g differs from the file for its values"
[ -e "$temporary" ] && [ -e "$OUT/.zadudo0.g.visor-lock" ] \
    || fail "the run into another file touched the first run's files: $(ls -A "$OUT")"
echo "ok another file written"

# The first run resumes and completes: its file, its values, nothing left beside.
kill -CONT "$first"
wait "$first"
code=$?
[ "$code" = 0 ] || fail "first run: exit code $code: $(cat "$WORK/first.err")"
[ "$(head -1 "$WORK/first.out")" = "Fichier créé:     $OUT/zadudo0.g" ] \
    || fail "first run: result '$(head -1 "$WORK/first.out")'"
"$GCODE_DUMP" "$WORK/reference.g" 0 210 300
cmp <(tail -n +2 "$OUT/zadudo0.g") <(tail -n +2 "$WORK/reference.g") \
    || fail "the first run's zadudo0.g differs from the file for its values"
[ "$(ls -A "$OUT" | tr '\n' ' ')" = "other.g zadudo0.g " ] || fail "left beside: $(ls -A "$OUT")"
echo "PASS two_runs"
