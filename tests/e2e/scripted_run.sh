# Scripted runs: the values as arguments, no screen. The file is the one the
# screen writes for the same texts (the reference's, as the complete run shows
# of the screen's); --output names it; --output - streams it; the progress line
# shows on a terminal only; an interrupt leaves nothing.
source "$(dirname "$0")/lib.sh" "$@"

VALUES="--z-start 0 --temperature 210 --speed 300"
SUMMARY_FILAMENT="Filament:         44,21 m (environ 132 g de PLA 1,75 mm)"
SUMMARY_DURATION="Durée minimale:   21 h 52 min à F300 (sans accélérations)"

"$GCODE_DUMP" "$WORK/expected.g" 0 210 300

# A scripted run in a terminal, into a folder with a space and an accent: the
# progress line on standard error while it runs, gone at the end; the result
# (absolute path, summary) on standard output; the same file as the screen's.
OUT_DIR="$WORK/Impressions été"
mkdir "$OUT_DIR"
start_visor 130 30 "" "" "$VALUES --output '$OUT_DIR/v.g'"
started=$(date +%s.%N)
wait_for "lines, " 60
screen_text | grep -Eq '^\[[#-]{30}\] +[0-9]+ % [0-9]+/3758388 lines, [0-9]+:[0-9]{2}' \
    || fail "progress line: $(screen_text | grep lines)"
[ "$(wait_exit 180)" = 0 ] || fail "scripted run: exit code"
scripted_seconds=$(echo "$(date +%s.%N) - $started" | bc)
! screen_text | grep -q "lines, " || fail "progress line left on the terminal"
screen_text | grep -qxF "Fichier créé:     $OUT_DIR/v.g" || fail "no result line with the full path"
screen_text | grep -qxF "$SUMMARY_FILAMENT" || fail "summary: $SUMMARY_FILAMENT"
screen_text | grep -qxF "$SUMMARY_DURATION" || fail "summary: $SUMMARY_DURATION"
[ -z "$(ls -A "$RUN")" ] || fail "left in the current folder: $(ls -A "$RUN")"
[ "$(ls -A "$OUT_DIR")" = v.g ] || fail "left beside the file: $(ls -A "$OUT_DIR")"
cmp <(tail -n +2 "$OUT_DIR/v.g") <(tail -n +2 "$WORK/expected.g") || fail "file differs from the screen's"
echo "time: scripted ${scripted_seconds}s"

# --quiet: no progress line on the terminal at any time of the run (it would
# be there all along, redrawn in place). The run goes into a FIFO, which is
# written straight into as standard output is: its reader gets the whole file,
# the FIFO stays, nothing is made beside it, and the result says so.
mkdir "$WORK/pipe"
mkfifo "$WORK/pipe/p"
(tail -n +2 < "$WORK/pipe/p" | sha256sum > "$WORK/fifo.sum") &
reader=$!
start_visor 130 30 "" "" "$VALUES --quiet --output '$WORK/pipe/p'"
while [ ! -s "$WORK/exit" ]; do
    ! screen_text | grep -q "lines, " || fail "--quiet: progress line shown"
    sleep 0.5
done
# A run that failed before opening the FIFO leaves its reader waiting: released.
[ "$(cat "$WORK/exit")" = 0 ] || { : > "$WORK/pipe/p"; fail "--quiet: exit code $(cat "$WORK/exit")"; }
wait "$reader"
screen_text | grep -qxF "$SUMMARY_FILAMENT" || fail "--quiet: no summary"
[ "$(tail -n +2 "$WORK/expected.g" | sha256sum)" = "$(cat "$WORK/fifo.sum")" ] || fail "FIFO: G-code differs"
[ -p "$WORK/pipe/p" ] && [ "$(ls -A "$WORK/pipe")" = p ] || fail "FIFO: left $(ls -lA "$WORK/pipe")"
screen_text | grep -qF "$WORK/pipe/p is a FIFO: the G-code went straight into it," \
    || fail "FIFO: the result does not say so"

# Texts as given: "0300" gives F0300, "," is read as "." as the field does.
# Files of the user's named as lock files are left as they are.
echo mine > "$RUN/zadudo0.g.lock"
: > "$RUN/.lock"
(cd "$RUN" && "$VISOR" --z-start=-1,5 --temperature 0210 --speed 0300 > "$WORK/out" 2> "$WORK/err")
[ $? = 0 ] || fail "run with texts: exit code"
[ ! -s "$WORK/err" ] || fail "standard error not a terminal, yet: $(cat "$WORK/err")"
[ "$(head -1 "$WORK/out")" = "Fichier créé:     $RUN/zadudo0.g" ] || fail "result: $(cat "$WORK/out")"
"$GCODE_DUMP" "$WORK/reference.g" -1.5 0210 0300
cmp <(tail -n +2 "$RUN/zadudo0.g") <(tail -n +2 "$WORK/reference.g") || fail "file for -1,5 0210 0300"
grep -q "F0300" "$RUN/zadudo0.g" || fail "the speed not as given"
[ "$(cat "$RUN/zadudo0.g.lock")" = mine ] && [ -e "$RUN/.lock" ] || fail "a file of the user's removed"
rm "$RUN/zadudo0.g" "$RUN/zadudo0.g.lock" "$RUN/.lock"

# --output -: the G-code on standard output, the result on standard error,
# nothing written in the folder.
(cd "$RUN" && "$VISOR" $VALUES --output - 2> "$WORK/err" | tail -n +2 | sha256sum > "$WORK/stream.sum")
[ "${PIPESTATUS[0]}" = 0 ] || fail "--output -: exit code"
[ "$(tail -n +2 "$WORK/expected.g" | sha256sum)" = "$(cat "$WORK/stream.sum")" ] || fail "stream differs"
grep -qxF "$SUMMARY_FILAMENT" "$WORK/err" || fail "--output -: no summary on standard error"
[ -z "$(ls -A "$RUN")" ] || fail "--output -: left $(ls -A "$RUN")"
# Standard output full: said with the cause.
(cd "$RUN" && "$VISOR" $VALUES --output - > /dev/full 2> "$WORK/err")
code=$?
[ "$code" = 1 ] || fail "--output - into /dev/full: exit code $code"
[ "$(cat "$WORK/err")" = "Cannot write to standard output: No space left on device" ] \
    || fail "--output - into /dev/full: '$(cat "$WORK/err")'"
# The result lines that standard output does not take: a failure as well, the
# file written kept in place.
(cd "$RUN" && "$VISOR" $VALUES --output e.g > /dev/full 2> "$WORK/err")
code=$?
[ "$code" = 1 ] || fail "result into /dev/full: exit code $code"
[ "$(cat "$WORK/err")" = "Cannot write to standard output: No space left on device" ] \
    || fail "result into /dev/full: '$(cat "$WORK/err")'"
cmp <(tail -n +2 "$RUN/e.g") <(tail -n +2 "$WORK/expected.g") || fail "result into /dev/full: file"
rm "$RUN/e.g"
# Standard output and error closed: the file made takes none of their places,
# so no result line goes into it.
(cd "$RUN" && "$VISOR" $VALUES --output e.g >&- 2>&-)
code=$?
[ "$code" = 1 ] || fail "standard output closed: exit code $code"
cmp <(tail -n +2 "$RUN/e.g") <(tail -n +2 "$WORK/expected.g") || fail "standard output closed: file"
rm "$RUN/e.g"

# A path ending in a slash names a folder: refused at once, nothing in it touched.
mkdir "$WORK/sub"
: > "$WORK/sub/.lock"
echo keep > "$WORK/sub/.0badcafe.tmp"
(cd "$WORK" && "$VISOR" $VALUES --output sub/ > "$WORK/out" 2> "$WORK/err")
code=$?
[ "$code" = 1 ] || fail "trailing slash: exit code $code"
[ "$(cat "$WORK/err")" = "Cannot create sub/: it names a folder, not a file." ] \
    || fail "trailing slash: '$(cat "$WORK/err")'"
[ "$(ls -A "$WORK/sub" | tr '\n' ' ')" = ".0badcafe.tmp .lock " ] && [ "$(cat "$WORK/sub/.0badcafe.tmp")" = keep ] \
    || fail "trailing slash: the folder changed: $(ls -A "$WORK/sub")"

# Control characters in a path are shown escaped, never sent to the terminal.
(cd "$RUN" && "$VISOR" $VALUES --output $'/x\e]0;pwned\a/y' > "$WORK/out" 2> "$WORK/err")
[ "$(cat "$WORK/err")" = 'Cannot create a temporary file in /x\e]0;pwned\x07 for /x\e]0;pwned\x07/y: No such file or directory' ] \
    || fail "control characters: '$(cat -v "$WORK/err")'"

# A missing folder is refused before anything is generated.
(cd "$RUN" && "$VISOR" $VALUES --output "$WORK/none/v.g" > "$WORK/out" 2> "$WORK/err")
code=$?
[ "$code" = 1 ] || fail "missing folder: exit code $code"
[ -s "$WORK/err" ] || fail "missing folder: no message"
[ ! -e "$WORK/none" ] || fail "missing folder created"

# SIGINT during the run: exit 130, the previous file intact, no temporary file.
write_old_file
(cd "$RUN" && exec "$VISOR" $VALUES > "$WORK/out" 2> "$WORK/err") &
pid=$!
for ((i = 0; i < 200; i++)); do
    ls -A "$RUN" | grep -q '^\.zadudo0\.g\.visor-tmp-' && break
    sleep 0.05
done
ls -A "$RUN" | grep -q '^\.zadudo0\.g\.visor-tmp-' || fail "no temporary file while running"
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" = 130 ] || fail "SIGINT: exit code $code"
expect_old_file
expect_no_temporary
# A terminal narrower than the progress line, widened during the run: each
# redraw fits the width of the moment, so none wraps into the scrollback; Ctrl+C
# clears the line before the shell writes after it. The run goes into a FIFO
# read at a set pace, so that it is still running at each width.
rm -f "$RUN/zadudo0.g"
paced_target 4000
start_visor 20 10 "" "" "$VALUES"
wait_for " % " 60
# The waits let the line be redrawn a few times at each width.
sleep 0.5
tmx resize-window -t t -x 40 -y 10
sleep 0.5
shown=$(tmx capture-pane -p -S - -t t | grep -c " % ")
[ "$shown" = 1 ] || fail "the progress line on $shown lines: $(tmx capture-pane -p -S - -t t)"
type_keys C-c
[ "$(wait_exit)" = 130 ] || fail "Ctrl+C on the progress line: exit code $(cat "$WORK/exit")"
! screen_text | grep -q " % " || fail "the progress line left after Ctrl+C: $(screen_text)"
wait "$TARGET_READER"
echo "PASS scripted_run"
