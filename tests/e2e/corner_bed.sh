# The file for a bed whose origin is a front corner (220 x 220, centre
# 110,110), as the built tool writes it in a scripted run, read by a real
# client: printrun's G-code analyser reads every line without a warning and
# finds the object where the tool's footprint line says it is.
# Usage: corner_bed.sh VISOR
set -u
VISOR=$(readlink -f "$1")
WORK=$(mktemp -d /tmp/visor_corner_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
# printrun comes as a Debian package, for the system's own python3.
PYTHON=/usr/bin/python3
HERE=$(dirname "$(readlink -f "$0")")

fail() {
    echo "FAIL: $*"
    exit 1
}

"$PYTHON" -c "import printrun.gcoder" 2> /dev/null \
    || fail "printrun's analyser is missing (Debian package printrun-common)"

# The G-code goes straight to the analyser, which reads it as it comes; the
# tool's summary goes to standard error.
(cd "$WORK" && "$VISOR" --z-start 0.3 --temperature 210 --speed 300 --bed-centre 110,110 \
    --quiet --output - 2> "$WORK/summary") \
    | "$PYTHON" "$HERE/printrun_box.py" - > "$WORK/read" 2> "$WORK/read_err"
codes="${PIPESTATUS[0]} ${PIPESTATUS[1]}"
[ "$codes" = "0 0" ] || fail "exit codes $codes: $(cat "$WORK/summary" "$WORK/read_err")"
footprint=$(grep '^Emprise:' "$WORK/summary")
[ "$footprint" = "Emprise:          X 20 à 203,8 ; Y 13,6 à 184 ; Z 0,3 à 194,4 (centre du plateau en X 110 ; Y 110)" ] \
    || fail "footprint line '$footprint'"
cat "$WORK/read"
# Where the footprint line puts it, in full.
expected="lines 3758388
warnings 0
extruded X 20.000 to 203.800, Y 13.602 to 184.000
moves Z 0.300 to 194.403
filament 44206.691"
[ "$(cat "$WORK/read")" = "$expected" ] || fail "printrun read otherwise than expected"
echo "PASS"
