# The Debian package made from a built tree: its control fields, its files,
# and the tool and manual page as installed, unpacked into a scratch folder
# (nothing is installed on this system).
# Usage: deb_package.sh BUILD_DIR VERSION SOURCE_DIR
set -u
BUILD=$(readlink -f "$1")
VERSION=$2
SOURCE=$(readlink -f "$3")
WORK=$(mktemp -d /tmp/visor_package_XXXXXX)
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out") > "$WORK/cpack.log" 2>&1 \
    || { cat "$WORK/cpack.log"; fail "cpack"; }
deb="$WORK/out/visor_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb: $(ls "$WORK/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = visor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
# The libraries the tool is linked with, as dpkg-shlibdeps names them.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libc6 libncursesw6 libtinfo6 libstdc++6; do
    grep -qxF "$package" <<< "$depends" || fail "Depends lacks $package: $(field Depends)"
done
[ "$(field Description | head -1)" = "G-code writer for a visor printed on a filament 3D printer" ] \
    || fail "Description: $(field Description | head -1)"

# Exactly the tool, the README and the manual page, with their modes.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }')
expected="-rwxr-xr-x ./usr/bin/visor
-rw-r--r-- ./usr/share/doc/visor/README.md
-rw-r--r-- ./usr/share/man/man1/visor.1"
[ "$files" = "$expected" ] || fail "files in the package:
$files"

root="$WORK/root"
dpkg -x "$deb" "$root" || fail "dpkg -x"
cmp -s "$root/usr/share/doc/visor/README.md" "$SOURCE/README.md" || fail "README differs"

# The installed tool answers without a terminal.
out=$(setsid "$root/usr/bin/visor" --version < /dev/null 2> "$WORK/err")
code=$?
[ "$code" = 0 ] || fail "visor --version: exit code $code"
[ "$out" = "visor $VERSION" ] || fail "visor --version: '$out'"
[ ! -s "$WORK/err" ] || fail "visor --version wrote on standard error: $(cat "$WORK/err")"

# The manual page renders without a warning, in both languages, for this version.
page="$root/usr/share/man/man1/visor.1"
export LC_ALL=C.UTF-8 MANWIDTH=80
man --warnings -E UTF-8 -l -P cat "$page" > "$WORK/man.txt" 2> "$WORK/man.err" || fail "man -l"
[ ! -s "$WORK/man.err" ] || fail "man page warnings: $(cat "$WORK/man.err")"
for text in "visor - write the G-code of a visor for a filament 3D printer" \
            "       visor --version" "EXIT STATUS" "EN FRANÇAIS" "Codes de sortie" \
            "zadudo0.g"; do
    grep -qF -- "$text" "$WORK/man.txt" || fail "man page lacks: $text"
done
tail -1 "$WORK/man.txt" | grep -q "^visor $VERSION " || fail "man page footer: $(tail -1 "$WORK/man.txt")"
echo "PASS deb_package"
