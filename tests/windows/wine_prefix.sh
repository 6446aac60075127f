#!/bin/sh
# The Wine prefix of the Windows tests: "setup" makes a fresh one under $WINEPREFIX and leaves its
# server running, so that every test connects to it instead of starting (and waiting for) a
# server of its own; "cleanup" stops the server.
set -eu

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

case "$1" in
  setup)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Detached from our output: ctest waits for every process that holds it.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    # No display here: Wine's null graphics driver at once, rather than a failed attempt at X11
    # (and its desktop process) in every test that touches windows or the screen.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    # The server writes the registry to disk when it ends: restarted once, so that the prefix on
    # disk is whole for the sandbox tests, which copy it.
    # Wine's own services are started again here, detached from our output as above.
    "$wineserver" -k
    "$wineserver" -w
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" wineboot </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 setup|cleanup" >&2
    exit 2
    ;;
esac
