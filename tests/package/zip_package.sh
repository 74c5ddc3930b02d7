# The Windows zip made from a built tree: exactly the tool and its README,
# a tool that needs no DLL beside it, built with the loader's protections, and
# that answers from the unpacked folder under wine.
# Usage: zip_package.sh BUILD_DIR VERSION WINE OBJDUMP
set -u
BUILD=$(readlink -f "$1")
VERSION=$2
WINE=$3
OBJDUMP=$4
WORK=$(mktemp -d /tmp/visor_zip_XXXXXX)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

(cd "$WORK" && cpack -G ZIP --config "$BUILD/CPackConfig.cmake" -B "$WORK/out") > "$WORK/cpack.log" 2>&1 \
    || { cat "$WORK/cpack.log"; fail "cpack"; }
name="visor-$VERSION-win64"
zip="$WORK/out/$name.zip"
[ -f "$zip" ] || fail "no package $zip: $(ls "$WORK/out")"

mkdir "$WORK/unpacked"
(cd "$WORK/unpacked" && cmake -E tar xf "$zip") || fail "unpacking $zip"
files=$(cd "$WORK/unpacked" && find . -type f | sort)
expected="./$name/README.txt
./$name/visor.exe"
[ "$files" = "$expected" ] || fail "files in the zip:
$files"
folder="$WORK/unpacked/$name"

# The README: both languages, this version, Windows line ends on every line.
readme="$folder/README.txt"
for text in "visor $VERSION pour Windows / for Windows" "FRANÇAIS" "ENGLISH" "Codes de sortie" \
            "Exit codes" "$name\\visor.exe"; do
    grep -qF -- "$text" "$readme" || fail "README lacks: $text"
done
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] || fail "README: a line without CR LF"

# One self-contained program: it imports from system DLLs only.
dlls=$("$OBJDUMP" -p "$folder/visor.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
    case $dll in
        kernel32.dll | user32.dll | shell32.dll | advapi32.dll | msvcrt.dll | api-ms-win-*) ;;
        *) fail "visor.exe needs $dll beside it (imports: $(echo $dlls))" ;;
    esac
done

# The loader's protections: address randomisation, over the whole 64-bit
# space, and no execution of data.
headers=$("$OBJDUMP" -p "$folder/visor.exe")
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<< "$headers" || fail "visor.exe is built without $flag"
done

# It answers from the unpacked folder; without a console it says so.
cd "$folder" || fail "cd $folder"
"$WINE" visor.exe --version < /dev/null > "$WORK/stdout" 2> "$WORK/err"
code=$?
out=$(tr -d '\r' < "$WORK/stdout")
[ "$code" = 0 ] || fail "visor.exe --version: exit code $code"
[ "$out" = "visor $VERSION" ] || fail "visor.exe --version: '$out'"
[ ! -s "$WORK/err" ] || fail "visor.exe --version wrote on standard error: $(cat "$WORK/err")"
"$WINE" visor.exe < /dev/null > "$WORK/stdout" 2> "$WORK/err"
code=$?
out=$(tr -d '\r' < "$WORK/stdout")
[ "$code" = 255 ] || fail "visor.exe without a console: exit code $code (-1 expected)"
[ "$out" = "GetStdHandle error: no console on standard output" ] \
    || fail "visor.exe without a console: '$out'"
tr -d '\r' < "$WORK/err" | grep -qxF -- "$out" || fail "visor.exe without a console: not on standard error"
[ -z "$(ls -A . | grep -v -x -e visor.exe -e README.txt)" ] || fail "left files: $(ls -A)"
echo "PASS zip_package"
