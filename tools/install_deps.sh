#!/usr/bin/env bash
# Installs the Debian packages a command needs, if any is missing, each without
# the packages it only recommends:
#   (no argument)  what building the tool takes (tools/run.sh);
#   --tests        that and everything the tests use (tools/test.sh): GoogleTest,
#                  Google Benchmark, tmux, the French locale, the Debian packaging
#                  tools and lintian, and the MinGW-w64 cross compiler and wine,
#                  which build and run the Windows tests.
# Then it checks that every tool the command uses is there, and stops naming
# the package to install when one is not: a missing tool never goes on to a
# degraded build or package.
# As a user without root and without sudo it cannot install: it names what is
# missing and how to get it.
set -euo pipefail

# Each package with what shows it is installed: a command, or a file.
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
)
TEST_PACKAGES=(
    libgtest-dev:/usr/src/googletest/CMakeLists.txt
    libgmock-dev:/usr/include/gmock/gmock.h
    libbenchmark-dev:/usr/include/benchmark/benchmark.h
    tmux:tmux
    locales:locale-gen
    # The Debian package: cpack's DEB generator needs file, and dpkg-shlibdeps
    # for the libraries the tool depends on; man checks the manual pages.
    file:file
    dpkg-dev:dpkg-shlibdeps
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
)

case "${1:-}" in
    "") wanted=("${BUILD_PACKAGES[@]}") ;;
    --tests) wanted=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
present() {
    case $1 in
        /*) [ -e "$1" ] ;;
        *) command -v "$1" >/dev/null ;;
    esac
}

missing=()
for entry in "${wanted[@]}"; do
    installed "${entry%%:*}" || missing+=("${entry%%:*}")
done

can_be_root() { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
    if ! can_be_root; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them as root, then run this again:" >&2
        echo "    apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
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
    echo "ERROR: missing after installation:" >&2
    printf '    %s\n' "${absent[@]}" >&2
    exit 1
fi

# The locale tests need the French locales: the decimal comma (UTF-8), and a
# character set without line drawing or UTF-8 (ISO 8859-1).
french_locales_missing() {
    ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' ||
        ! locale -a 2>/dev/null | grep -qi '^fr_FR\.iso-\?8859-\?1$'
}
if [ "${1:-}" = --tests ] && french_locales_missing; then
    if can_be_root; then
        for line in 'fr_FR.UTF-8 UTF-8' 'fr_FR ISO-8859-1'; do
            as_root sh -c "grep -qx '$line' /etc/locale.gen || echo '$line' >> /etc/locale.gen"
        done
        as_root locale-gen >/dev/null
    else
        echo "Note: the French locales are missing, so the locale tests will be skipped." >&2
        echo "    As root: printf 'fr_FR.UTF-8 UTF-8\\nfr_FR ISO-8859-1\\n' >> /etc/locale.gen && locale-gen" >&2
    fi
fi
