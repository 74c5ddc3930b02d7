# The Debian package as the README makes it (tools/package.sh), from the tool
# this build has made and tested: its control fields, its files, the tool, its
# documents and manual pages as installed, unpacked into a scratch folder
# (nothing is installed on this system), and lintian's verdict; and no package
# at all without the tools that find its dependencies.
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

# The package of this build's tool, made in a folder of its own: nothing but
# the package there.
OUT="$WORK/package"
deb=$(bash "$SOURCE/tools/package.sh" --from "$BUILD" "$OUT" 2> "$WORK/recipe.log") ||
    { cat "$WORK/recipe.log"; fail "tools/package.sh"; }
[ "$deb" = "$OUT/visor_${VERSION}_$(dpkg --print-architecture).deb" ] || fail "package: '$deb'"
[ -f "$deb" ] || fail "no package $deb"
[ ! -e "$OUT/CMakeCache.txt" ] || fail "tools/package.sh --from configured a build in $OUT"
# The recipe's own build, with the package preset, makes what the package
# holds, not the tests or the benchmarks: configured only, the tool being
# this build's.
cmake --preset package -S "$SOURCE" -B "$WORK/recipe" > "$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log"; fail "cmake --preset package"; }
for part in tests bench; do
    [ ! -e "$WORK/recipe/$part" ] || fail "the package recipe builds $part"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = visor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
# The libraries the tool is linked with, as dpkg-shlibdeps names them.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libc6 libncursesw6 libtinfo6 libstdc++6 libacl1 libattr1; do
    grep -qxF "$package" <<< "$depends" || fail "Depends lacks $package: $(field Depends)"
done
[ "$(field Description | head -1)" = "G-code writer for a visor printed on a filament 3D printer" ] \
    || fail "Description: $(field Description | head -1)"

# Exactly the tool, its documents and its lintian overrides, with their modes.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }')
expected="-rwxr-xr-x ./usr/bin/visor
-rw-r--r-- ./usr/share/doc/visor/README
-rw-r--r-- ./usr/share/doc/visor/changelog.gz
-rw-r--r-- ./usr/share/doc/visor/copyright
-rw-r--r-- ./usr/share/lintian/overrides/visor
-rw-r--r-- ./usr/share/locale/fr/LC_MESSAGES/visor.mo
-rw-r--r-- ./usr/share/man/fr/man1/visor.1.gz
-rw-r--r-- ./usr/share/man/man1/visor.1.gz"
[ "$files" = "$expected" ] || fail "files in the package:
$files"

root="$WORK/root"
dpkg -x "$deb" "$root" || fail "dpkg -x"
doc="$root/usr/share/doc/visor"

# The operator's README, in both languages: the three values, the file, the exit codes.
head -1 "$doc/README" | grep -qxF "visor $VERSION" || fail "README title: $(head -1 "$doc/README")"
for text in FRANÇAIS ENGLISH "calibrage du plateau" "température de chauffe" "vitesse d'impression" \
            "bed calibration height" "hot-end temperature" "print speed" zadudo0.g \
            "Codes de sortie" "Exit codes" "255" "128 + n"; do
    grep -qF -- "$text" "$doc/README" || fail "README lacks: $text"
done
# The changelog, whose latest entry is this version's; the copyright in the
# machine-readable format.
zcat "$doc/changelog.gz" | head -1 | grep -q "^visor ($VERSION) " ||
    fail "changelog: $(zcat "$doc/changelog.gz" | head -1)"
head -1 "$doc/copyright" |
    grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "copyright: $(head -1 "$doc/copyright")"

# The installed tool answers without a terminal.
out=$(setsid "$root/usr/bin/visor" --version < /dev/null 2> "$WORK/err")
code=$?
[ "$code" = 0 ] || fail "visor --version: exit code $code"
[ "$out" = "visor $VERSION" ] || fail "visor --version: '$out'"
[ ! -s "$WORK/err" ] || fail "visor --version wrote on standard error: $(cat "$WORK/err")"

# The installed tool finds its French messages, under a French locale only.
if [ "$(LC_ALL=fr_FR.UTF-8 locale charmap 2>/dev/null)" = UTF-8 ]; then
    out=$(LC_ALL=fr_FR.UTF-8 setsid "$root/usr/bin/visor" --help < /dev/null 2>&1 | head -1)
    [ "$out" = "Usage : visor [--help | --version]" ] || fail "visor --help in French: '$out'"
fi
out=$(LANGUAGE= LC_ALL=C.UTF-8 setsid "$root/usr/bin/visor" --help < /dev/null 2>&1 | head -1)
[ "$out" = "Usage: visor [--help | --version]" ] || fail "visor --help in English: '$out'"

# The tool as built hardened and stripped: what each check reads, and what it must show.
tool="$root/usr/bin/visor"
while IFS='|' read -r what command pattern; do
    $command "$tool" 2>&1 | grep -Eq -- "$pattern" || fail "visor: $what"
done <<'CHECKS'
relocations made read-only|readelf -lW|GNU_RELRO
symbols bound at start|readelf -dW|BIND_NOW|Flags:.* NOW
stack canaries|readelf --dyn-syms -W|__stack_chk_fail
checked string functions|readelf --dyn-syms -W|__[a-z]+_chk@
CHECKS
readelf -SW "$tool" | grep -Eq '\.comment|\.note ' && fail "visor keeps a .comment or .note section"

# Each manual page renders without a warning in its language, dated from the
# release's changelog entry, for this version.
release_date=$(zcat "$doc/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -1)
release_date=$(date -u -d "$release_date" +%Y-%m-%d) || fail "changelog date"
export LC_ALL=C.UTF-8 MANWIDTH=80
while IFS='|' read -r page texts; do
    man --warnings -E UTF-8 -l -P cat "$root/$page" > "$WORK/man.txt" 2> "$WORK/man.err" ||
        fail "man -l $page"
    [ ! -s "$WORK/man.err" ] || fail "$page warnings: $(cat "$WORK/man.err")"
    IFS=';' read -ra wanted <<< "$texts"
    for text in "${wanted[@]}"; do
        grep -qF -- "$text" "$WORK/man.txt" || fail "$page lacks: $text"
    done
    tail -1 "$WORK/man.txt" | grep -Eq "^visor $VERSION +$release_date +VISOR\(1\)$" ||
        fail "$page footer: $(tail -1 "$WORK/man.txt")"
done <<'PAGES'
usr/share/man/man1/visor.1.gz|NAME;visor - write the G-code of a visor for a filament 3D printer;       visor --version;EXIT STATUS;zadudo0.g
usr/share/man/fr/man1/visor.1.gz|NOM;visor - écrit le G-code d'une visière pour une imprimante 3D à filament;       visor --version;CODES DE SORTIE;zadudo0.g
PAGES
# `man visor` picks the page of the reader's language.
while read -r locale heading; do
    shown=$(LC_ALL=$locale MANPATH="$root/usr/share/man" man -P cat visor 2>&1 | sed -n 3p)
    [ "$shown" = "$heading" ] || fail "man visor in $locale: '$shown', not '$heading'"
done <<'LOCALES'
fr_FR.UTF-8 NOM
C.UTF-8 NAME
LOCALES
man -l -P cat "$root/usr/share/man/man1/visor.1.gz" | grep -q "EN FRANÇAIS" &&
    fail "the English manual page still has a French section"

# lintian finds nothing but what the package overrides (a French word of the
# screen taken for misspelt English), with its reason.
lintian -I -E --pedantic --show-overrides "$deb" > "$WORK/lintian.txt" 2> "$WORK/lintian.err" ||
    fail "lintian: $(cat "$WORK/lintian.txt" "$WORK/lintian.err")"
tags=$(grep -v '^N: ' "$WORK/lintian.txt")
[ "$tags" = "O: visor: spelling-error-in-binary invalide invalid [usr/bin/visor]" ] ||
    fail "lintian:
$(cat "$WORK/lintian.txt")"

# Without the tools that find its dependencies, no package is made: cpack stops
# and names the Debian package to install.
tools=(cpack dpkg dpkg-query file dpkg-shlibdeps objdump perl)
while read -r left_out package; do
    bin="$WORK/bin-$left_out"
    mkdir "$bin"
    for t in "${tools[@]}"; do
        [ "$t" = "$left_out" ] || ln -s "$(command -v "$t")" "$bin/$t" || fail "no $t"
    done
    (cd "$WORK" && PATH=$bin cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out-$left_out") \
        > "$WORK/cpack-$left_out.log" 2>&1 && fail "cpack made a package without $left_out"
    tr -s ' \n' ' ' < "$WORK/cpack-$left_out.log" | grep -q "install the Debian package $package" ||
        fail "cpack without $left_out: $(cat "$WORK/cpack-$left_out.log")"
    [ -z "$(find "$WORK/out-$left_out" -name '*.deb' 2>/dev/null)" ] ||
        fail "a package was left without $left_out"
done <<'LEFT_OUT'
file file
dpkg-shlibdeps dpkg-dev
LEFT_OUT
echo "PASS deb_package"
