#!/usr/bin/env bash
# The demo: builds the shell for a local stand-in of the store and runs it on this display, with a
# till page at https://store.localhost, a private print server with one raw queue and a virtual
# receipt printer on 127.0.0.1:9100 that shows each job in this terminal. Closing the shell's
# window (or Ctrl+C) stops everything; nothing on the machine is left changed.
#
# As root it first installs the packages it needs. It builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
demo: no display to show the shell's window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it from a desktop session on this machine, or under a virtual X server:

    xvfb-run -a -s '-screen 0 1600x1000x24' bash scripts/demo.sh

(a virtual X server shows nothing on screen; take a look with, for example,
 DISPLAY=:99 import -window root till.png, using the DISPLAY that xvfb-run chose).
TEXT
  exit 2
fi

# The demo runs in private mount and network namespaces: as root directly, otherwise in a user
# namespace of its own.
if [ "$(id -u)" != 0 ] && ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
  cat >&2 <<'TEXT'
demo: not root, and this system refuses unprivileged user namespaces, which the demo needs for its
private network and its private trust of the stand-in's certificate. Run it as root, or allow user
namespaces (sysctl kernel.unprivileged_userns_clone=1 on Debian).
TEXT
  exit 1
fi

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh
elif ! bash scripts/install-deps.sh --check; then
  echo "demo: install the missing packages first, as root: bash scripts/install-deps.sh" >&2
  exit 1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target pos-demo

exec build/demo/pos-demo
