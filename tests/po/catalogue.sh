# The French catalogue against the code: every message the code passes to tr()
# has a translation (none fuzzy), no translation is left over from a message
# that is gone, each translation keeps the placeholders of its message, and
# the whole catalogue has ISO 8859-1 characters only (the tool's encoding).
# Usage: catalogue.sh SOURCE_DIR
set -euo pipefail
SOURCE=$1
WORK=$(mktemp -d /tmp/visor_catalogue_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PO="$SOURCE/po/fr.po"
failed=0

(cd "$SOURCE" && find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort) > "$WORK/files"
(cd "$SOURCE" && xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=tr \
    --no-location --files-from="$WORK/files" -o "$WORK/visor.pot")
[ -s "$WORK/visor.pot" ] || { echo "FAIL: no message passed to tr() in src/"; exit 1; }

msgmerge --quiet --no-fuzzy-matching "$PO" "$WORK/visor.pot" -o "$WORK/merged.po"
# The untranslated entries, their header (the first entry) left out.
missing=$(msgattrib --untranslated --no-obsolete "$WORK/merged.po" |
          awk 'header_done && /^(msgid|")/ && !/^msgstr/ {print} /^$/ {header_done = 1}' |
          grep -v '^""$' || true)
if [ -n "$missing" ]; then
    echo "FAIL: messages without a French translation:"
    echo "$missing"
    failed=1
fi
stats=$(msgfmt --check --statistics -o /dev/null "$PO" 2>&1)
case "$stats" in
    *fuzzy*|*untranslated*) echo "FAIL: $stats"; failed=1 ;;
esac
stale=$(msgattrib --only-obsolete "$WORK/merged.po" | grep '^#~ msgid' || true)
if [ -n "$stale" ]; then
    echo "FAIL: translations of messages no longer in the code:"
    echo "$stale"
    failed=1
fi
# Every entry read in one pass: the placeholders of the message, sorted, must
# be those of its translation. Obsolete entries (#~) and the header (an empty
# message) are left out.
if ! LC_ALL=C awk '
    function text(line) { sub(/^[^"]*"/, "", line); sub(/"[ \t]*$/, "", line); return line }
    function placeholders(s,   found, n, i, j, t) {
        n = 0
        while (match(s, /\{[1-9]\}/)) { found[++n] = substr(s, RSTART, 3); s = substr(s, RSTART + 3) }
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && found[j - 1] > found[j]; j--) { t = found[j]; found[j] = found[j - 1]; found[j - 1] = t }
        t = ""
        for (i = 1; i <= n; i++) t = t found[i]
        return t
    }
    function check(   want, got) {
        if (in_entry && id != "") {
            want = placeholders(id)
            got = placeholders(str)
            if (want != got) { print "placeholders " want " became " got " in: " id; bad = 1 }
        }
        in_entry = 0
    }
    /^msgid / { check(); in_entry = 1; part = "id"; id = text($0); str = ""; next }
    /^msgstr/ { part = "str"; str = text($0); next }
    /^"/ { if (part == "id") id = id text($0); else if (part == "str") str = str text($0); next }
    { part = "" }
    END { check(); exit bad }
' "$PO" > "$WORK/placeholders" 2>&1; then
    echo "FAIL: a translation does not keep its placeholders:"
    cat "$WORK/placeholders"
    failed=1
fi
if ! msgconv -t ISO-8859-1 "$PO" -o /dev/null 2> "$WORK/latin1"; then
    echo "FAIL: characters outside ISO 8859-1:"
    cat "$WORK/latin1"
    failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "PASS catalogue: $stats"
