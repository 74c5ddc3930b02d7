#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing,
# and the French locale that the locale test uses. As a user without root and
# without sudo it cannot install: it names what is missing and how to get it.
set -euo pipefail

PACKAGES=(cmake g++ make libncurses-dev ncurses-base libgtest-dev libgmock-dev
          libbenchmark-dev tmux locales util-linux dpkg-dev man-db)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

can_be_root() { [ "$(id -u)" = 0 ] || command -v sudo >/dev/null; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
    if ! can_be_root; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them as root, then run this again:" >&2
        echo "    apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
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
