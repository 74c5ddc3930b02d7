#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing,
# and the French locale that the locale test uses. With --tests, also what only
# the tests need: the Debian packaging tools, and the MinGW-w64 cross compiler
# and wine, which build and run the Windows tests.
# As a user without root and without sudo it cannot install: it names what is
# missing and how to get it.
set -euo pipefail

PACKAGES=(cmake g++ make libncurses-dev ncurses-base libgtest-dev libgmock-dev
          libbenchmark-dev tmux locales util-linux)
# What only the tests need, without the packages these recommend: the tool for
# the Debian package and its manual page, and the Windows build run under wine.
# The posix-threads compiler by its own name: the plain g++-mingw-w64 package
# also brings the win32-threads one. Wine's recommended packages (fonts, the
# 32-bit loader, ...) are not needed for console programs.
TEST_PACKAGES=(dpkg-dev man-db g++-mingw-w64-x86-64-posix wine wine64)

case "${1:-}" in
    "") tests=0 ;;
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing_from() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}
mapfile -t missing < <(missing_from "${PACKAGES[@]}")
missing_tests=()
if [ "$tests" = 1 ]; then
    mapfile -t missing_tests < <(missing_from "${TEST_PACKAGES[@]}")
fi

can_be_root() { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ $((${#missing[@]} + ${#missing_tests[@]})) -gt 0 ]; then
    if ! can_be_root; then
        command=()
        [ ${#missing[@]} -gt 0 ] && command+=("apt-get install -y ${missing[*]}")
        [ ${#missing_tests[@]} -gt 0 ] &&
            command+=("apt-get install -y --no-install-recommends ${missing_tests[*]}")
        all=("${missing[@]}" "${missing_tests[@]}")
        echo "Missing Debian packages: ${all[*]}" >&2
        echo "Install them as root, then run this again:" >&2
        echo "    ${command[0]}${command[1]:+ && ${command[1]}}" >&2
        exit 1
    fi
    as_root apt-get update -q
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    fi
    if [ ${#missing_tests[@]} -gt 0 ]; then
        echo "Installing: ${missing_tests[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends "${missing_tests[@]}"
    fi
fi

if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
    if can_be_root; then
        as_root sh -c "grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen"
        as_root locale-gen >/dev/null
    else
        echo "Note: the fr_FR.UTF-8 locale is missing, so the decimal-comma test will be skipped." >&2
        echo "    As root: echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen" >&2
    fi
fi
