# Symbolic links made on the Linux side, as the Windows build sees them under
# wine: a link to a file is followed, the file it points to is replaced where
# it is and the result names it there; the link stays. A link to a folder and
# links that go round are refused before generating, with the messages of the
# Linux build. (wine shows no link that ends at nothing: such a link is out of
# the Windows build's sight.) A link at the lock file's name is left as it is,
# and so is the file it points to: the run goes on without the lock and says so.
# Usage: links.sh VISOR.exe  (wine settings from the environment)
set -u
export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
WINE=${VISOR_WINE:-$(command -v wine64 || command -v wine)}
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
WORK=$(readlink -f "$(mktemp -d /tmp/visor_wine_links_XXXXXX)")
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
VALUES="--z-start 0 --temperature 210 --speed 300"
RUN="$WORK/run"
CARD="$WORK/card"
mkdir "$RUN" "$CARD"
# A Linux path as wine names it: drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs the tool in $RUN into zadudo0.g; its exit code goes to $code.
run() {
    (cd "$RUN" && "$WINE" "$PROGRAM" $VALUES --output zadudo0.g < /dev/null \
        > "$WORK/out" 2> "$WORK/err")
    code=$?
}

# refused DESCRIPTION MESSAGE: the run ends at once with MESSAGE, exit code 1,
# nothing written.
refused() {
    local before
    before=$(ls -lA "$RUN" "$CARD")
    run
    [ "$code" = 1 ] || fail "$1: exit code $code, expected 1: $(cat "$WORK/err")"
    [ "$(tr -d '\r' < "$WORK/err")" = "$2" ] || fail "$1: message: $(cat "$WORK/err")"
    [ "$(ls -lA "$RUN" "$CARD")" = "$before" ] || fail "$1: files changed: $(ls -lA "$RUN" "$CARD")"
}

ln -s "$CARD" "$RUN/zadudo0.g"
refused "link to a folder" \
    "Cannot create zadudo0.g: it is a link to the folder $(windows_path "$CARD")."
rm "$RUN/zadudo0.g"
ln -s loop "$RUN/zadudo0.g"
ln -s zadudo0.g "$RUN/loop"
refused "links that go round" "Cannot create zadudo0.g: Too many levels of symbolic links"
rm "$RUN/zadudo0.g" "$RUN/loop"

echo "previous print" > "$CARD/zadudo0.g"
ln -s ../card/zadudo0.g "$RUN/zadudo0.g"
echo "theirs" > "$CARD/theirs"
ln -s theirs "$CARD/.zadudo0.g.visor-lock"  # beside the file the link ends at
run
[ "$code" = 0 ] || fail "through a link: exit code $code: $(cat "$WORK/err")"
[ -L "$RUN/zadudo0.g" ] || fail "the link was replaced: $(ls -lA "$RUN")"
[ "$(readlink "$RUN/zadudo0.g")" = ../card/zadudo0.g ] || fail "the link changed"
[ "$(ls -A "$RUN")" = zadudo0.g ] || fail "in the run folder: $(ls -A "$RUN")"
[ "$(readlink "$CARD/.zadudo0.g.visor-lock")" = theirs ] || fail "the lock's link changed"
[ "$(ls -A "$CARD" | tr '\n' ' ')" = ".zadudo0.g.visor-lock theirs zadudo0.g " ] \
    || fail "in the card: $(ls -A "$CARD")"
[ "$(cat "$CARD/theirs")" = theirs ] || fail "the file at the lock's link changed"
grep -qF "Not locked: zadudo0.g was written without the lock that keeps other runs out: the name of its lock file, $(windows_path "$CARD/.zadudo0.g.visor-lock"), is taken by a link." "$WORK/out" \
    || fail "no note of the lock: $(cat "$WORK/out")"
[ "$(sed -n 2p "$CARD/zadudo0.g")" = "; With z_start: 0 heat temp: 210 speed: 300" ] \
    || fail "the card's file is not the new one: $(head -2 "$CARD/zadudo0.g")"
[[ "$(head -1 "$WORK/out" | tr -d '\r')" == "Fichier cr"*":     $(windows_path "$CARD/zadudo0.g")" ]] \
    || fail "result: $(head -1 "$WORK/out")"
echo "PASS win32 links"
