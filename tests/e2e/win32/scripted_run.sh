# A scripted run of visor.exe under wine, no console needed: the values as
# arguments, into a folder whose name has a space and an accent (the arguments
# come through the wide-character command line); then the same G-code streamed
# to standard output; then a refused value that creates nothing; then a
# folder that does not exist, refused in the user's language. Run without a
# console, visor.exe writes its messages in the ANSI code page, as "type"
# shows them: 1252 under wine in the locales used here.
# Usage: scripted_run.sh VISOR.exe  (wine settings from the environment)
set -u
export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
WINE=${VISOR_WINE:-$(command -v wine64 || command -v wine)}
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
WORK=$(mktemp -d /tmp/visor_wine_scripted_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
# A file of messages as text of this script: from code page 1252, without the
# carriage returns; bytes that are not 1252 text fail the conversion.
shown() { iconv -f CP1252 -t UTF-8 "$1" | tr -d '\r'; }
VALUES="--z-start 0 --temperature 210 --speed 300"
FOLDER="$WORK/Impressions été"
mkdir "$FOLDER"

(cd "$WORK" && "$WINE" "$PROGRAM" $VALUES --output "Impressions été/v.g" < /dev/null \
    > "$WORK/out" 2> "$WORK/err")
code=$?
[ "$code" = 0 ] || fail "exit code $code: $(cat "$WORK/err")"
[ "$(ls -A "$FOLDER")" = v.g ] || fail "in the folder: $(ls -A "$FOLDER")"
shown "$WORK/out" | head -1 | grep -q 'Impressions été\\v\.g$' || fail "result: $(shown "$WORK/out" | head -1)"
grep -q "^Filament:         44,21 m" "$WORK/out" || fail "no summary: $(cat "$WORK/out")"
[ "$(wc -l < "$FOLDER/v.g")" = 3758388 ] || fail "line count $(wc -l < "$FOLDER/v.g")"
! grep -q $'\r' "$FOLDER/v.g" || fail "carriage return in the file"

# The stream is the file, time stamp aside, with no carriage return added.
(cd "$WORK" && "$WINE" "$PROGRAM" $VALUES --output - < /dev/null 2> "$WORK/err" |
    tail -n +2 | sha256sum > "$WORK/stream.sum")
[ "$(tail -n +2 "$FOLDER/v.g" | sha256sum)" = "$(cat "$WORK/stream.sum")" ] \
    || fail "the stream differs from the file"
grep -q "^Filament:         44,21 m" "$WORK/err" || fail "no summary on standard error"

(cd "$WORK" && "$WINE" "$PROGRAM" --z-start 0 --temperature 169 --speed 300 \
    --output "Impressions été/w.g" < /dev/null > "$WORK/out" 2> "$WORK/err")
code=$?
[ "$code" = 2 ] || fail "refused value: exit code $code"
[ "$(ls -A "$FOLDER")" = v.g ] || fail "refused value created: $(ls -A "$FOLDER")"

# The display language follows the locale wine runs in: the refusal comes in
# French under a French one, with its accents and the path's in the ANSI code page.
locale -a | grep -qix 'fr_FR.utf-\?8' ||
    fail "no fr_FR.UTF-8 locale: tools/install_deps.sh --tests generates it"
FOLDER_SHOWN="Z:$(printf '%s' "$FOLDER" | tr / '\\')\\absent"
ENGLISH="Cannot create a temporary file in $FOLDER_SHOWN for Impressions été/absent/w.g: No such file or directory"
FRENCH="Impossible de créer un fichier temporaire dans $FOLDER_SHOWN pour Impressions été/absent/w.g : Aucun fichier ou dossier de ce type"
while IFS='|' read -r settings expected; do
    # shellcheck disable=SC2086  # the settings are several words
    (cd "$WORK" && env $settings "$WINE" "$PROGRAM" $VALUES --output "Impressions été/absent/w.g" \
        < /dev/null > "$WORK/out" 2> "$WORK/err")
    code=$?
    [ "$code" = 1 ] || fail "$settings: exit code $code: $(cat "$WORK/err")"
    [ "$(shown "$WORK/err")" = "${!expected}" ] || fail "$settings: message $(shown "$WORK/err")"
    [ "$(ls -A "$FOLDER")" = v.g ] || fail "$settings: the refused run created $(ls -A "$FOLDER")"
done <<'CASES'
LC_ALL=C.UTF-8|ENGLISH
LC_ALL=fr_FR.UTF-8|FRENCH
-u LC_ALL LANG=fr_FR.UTF-8|FRENCH
-u LC_ALL LANG=C.UTF-8 LC_MESSAGES=fr_FR.UTF-8|FRENCH
CASES
echo "PASS win32 scripted_run"
