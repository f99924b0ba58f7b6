#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the shell needs.
# Run as root on Debian 12. Safe to run again: apt-get skips what is already there.
# With --check it installs nothing: it names the missing packages and fails if there are any.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimdjson-dev libicu-dev libbrotli-dev brotli libfmt-dev
  libcups2-dev libgdk-pixbuf-2.0-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the tests' own print server, its socket backend and its clients
  cups cups-daemon cups-client cups-bsd
  # the tests that drive the real window
  xvfb xauth xdotool imagemagick
  # the desktop's colour-scheme and high-contrast keys that the window's theme follows
  gsettings-desktop-schemas
  # the end-to-end tests' HTTPS stand-in of the store, its throwaway CA, and their X helpers
  libsoup-3.0-dev openssl ca-certificates libx11-dev libxtst-dev
  # the tables that run the page scripts outside a browser
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${1:-}" = --check ]; then
  if ((${#missing[@]})); then
    echo "missing packages: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
