#!/usr/bin/env bash
# Starts the jukebox; without a display it runs inside a virtual one with a window manager.
set -euo pipefail
programa="$1"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$programa"
fi
echo "Sin pantalla: RukCantarel se ejecuta dentro de Xvfb (${XVFB_SIZE:=1366x900x24})."
exec xvfb-run -a -s "-screen 0 ${XVFB_SIZE}" bash -c 'openbox >/dev/null 2>&1 & exec "$0"' "$programa"
