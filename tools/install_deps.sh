#!/usr/bin/env bash
# Installs the Debian packages a command needs, if any is missing, each without
# the packages it only recommends:
#   (no argument)  what building the tool takes (tools/run.sh);
#   --package      that and what making its Debian package takes (tools/package.sh);
#   --tests        that and everything the tests use (tools/test.sh): clang-format,
#                  GoogleTest, Google Benchmark, tmux, the French locale, the Debian packaging
#                  tools and lintian, and the MinGW-w64 cross compiler and wine,
#                  which build and run the Windows tests.
# Then it checks that every tool the command uses is there, and stops naming
# the package to install when one is not: a missing tool never goes on to a
# degraded build or package.
# It says what is missing and why before sudo asks for a password; a user who
# may not use sudo gets the commands to run as root instead, and it stops.
# Everything it says, apt's output included, goes to standard error: the
# standard output of the commands that call it is the tool's.
set -euo pipefail
exec >&2

# Each package with what shows it is installed: a command, looked for in the
# system's folders (/usr/sbin is not on a user's PATH), or a file.
BUILD_PACKAGES=(
    cmake:cmake
    g++:g++
    make:make
    libncurses-dev:/usr/include/ncursesw/curses.h
    # The command-line parser, header-only: the Windows cross build uses it too.
    libcli11-dev:/usr/include/CLI/CLI.hpp
    # What a replaced output file keeps: its access control list and its
    # extended attributes.
    libacl1-dev:/usr/include/acl/libacl.h
    libattr1-dev:/usr/include/attr/libattr.h
    # The messages in French: msgfmt compiles po/fr.po, msgconv makes its ISO
    # 8859-1 copy; xgettext and msgcmp check it in the tests.
    gettext:msgfmt
)
# The Debian package: cpack's DEB generator needs file, and dpkg-shlibdeps for
# the libraries the tool depends on.
PACKAGE_PACKAGES=(
    file:file
    dpkg-dev:dpkg-shlibdeps
)
TEST_PACKAGES=(
    # The layout check of the sources, against .clang-format.
    clang-format:clang-format
    libgtest-dev:/usr/src/googletest/CMakeLists.txt
    libgmock-dev:/usr/include/gmock/gmock.h
    libbenchmark-dev:/usr/include/benchmark/benchmark.h
    tmux:tmux
    locales:locale-gen
    # man checks the manual pages of the Debian package, lintian the package.
    man-db:man
    lintian:lintian
    # The posix-threads compiler by its own name: the plain g++-mingw-w64
    # package also brings the win32-threads one.
    g++-mingw-w64-x86-64-posix:x86_64-w64-mingw32-g++-posix
    wine:wine
    wine64:/usr/lib/wine/wine64
    # The tool in a console window of its own (wineconsole) on a virtual
    # display, and the screenshot of that display.
    xvfb:Xvfb
    x11-apps:xwd
    # A real client of the file: printrun's G-code analyser, which brings python3.
    printrun-common:/usr/lib/python3/dist-packages/printrun/gcoder.py
)

case "${1:-}" in
    "") wanted=("${BUILD_PACKAGES[@]}"); purpose="Building the tool" ;;
    --package) wanted=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}")
               purpose="Building the tool and its Debian package" ;;
    --tests) wanted=("${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
             purpose="Building and running the tests" ;;
    *) echo "usage: $0 [--package | --tests]"; exit 2 ;;
esac

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
SYSTEM_PATH=(/usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin)
present() {
    case $1 in
        /*) [ -e "$1" ] ;;
        *) local dir
           for dir in "${SYSTEM_PATH[@]}"; do
               [ -f "$dir/$1" ] && [ -x "$dir/$1" ] && return 0
           done
           return 1 ;;
    esac
}

missing=()
for entry in "${wanted[@]}"; do
    installed "${entry%%:*}" || missing+=("${entry%%:*}")
done

# The locale tests need the French locales: the decimal comma (UTF-8), and a
# character set without line drawing or UTF-8 (ISO 8859-1).
LOCALES=('fr_FR.UTF-8 UTF-8' 'fr_FR ISO-8859-1')
french_locales_missing() {
    ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' ||
        ! locale -a 2>/dev/null | grep -qi '^fr_FR\.iso-\?8859-\?1$'
}
make_locales=false
[ "${1:-}" = --tests ] && french_locales_missing && make_locales=true

# How this user becomes root, found without a password prompt: root already;
# sudo without a password; a member of a group that sudo lets in by default,
# whom sudo will ask for a password; or not at all.
SUDO=/usr/bin/sudo
root_access() {
    if [ "$(id -u)" = 0 ]; then
        echo root
    elif [ -x "$SUDO" ] && "$SUDO" -n true 2>/dev/null; then
        echo sudo
    elif [ -x "$SUDO" ] && id -Gn | tr ' ' '\n' | grep -qxE 'sudo|admin|wheel'; then
        echo sudo-password
    else
        echo none
    fi
}
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else "$SUDO" "$@"; fi; }

if [ ${#missing[@]} -gt 0 ] || $make_locales; then
    if [ ${#missing[@]} -gt 0 ]; then
        echo "$purpose needs these Debian packages, which are not installed: ${missing[*]}"
    fi
    if $make_locales; then
        echo "The locale tests need the French locales fr_FR.UTF-8 and fr_FR.ISO-8859-1, which are not made."
    fi
    access=$(root_access)
    if [ "$access" = none ]; then
        echo "Installing them takes root, and this user ($(id -un)) may not use sudo here."
        echo "Run these as root, then run this command again:"
        if [ ${#missing[@]} -gt 0 ]; then
            echo "    apt-get update"
            echo "    apt-get install -y --no-install-recommends ${missing[*]}"
        fi
        if $make_locales; then
            echo "    printf '%s\\n' '${LOCALES[0]}' '${LOCALES[1]}' >> /etc/locale.gen && locale-gen"
        fi
        exit 1
    fi
    if [ "$access" = sudo-password ]; then
        echo "Installing them with sudo, which asks for your password."
    fi
fi

if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update -q
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

absent=()
for entry in "${wanted[@]}"; do
    present "${entry#*:}" || absent+=("${entry#*:} (Debian package ${entry%%:*})")
done
if [ ${#absent[@]} -gt 0 ]; then
    echo "ERROR: missing after installation:"
    printf '    %s\n' "${absent[@]}"
    exit 1
fi

if $make_locales; then
    for line in "${LOCALES[@]}"; do
        as_root sh -c "grep -qx '$line' /etc/locale.gen || echo '$line' >> /etc/locale.gen"
    done
    as_root /usr/sbin/locale-gen >/dev/null
fi
