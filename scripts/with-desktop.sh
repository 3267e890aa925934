#!/usr/bin/env bash
# with-desktop.sh COMMAND...: runs COMMAND inside a desktop that the suite can live in.
# Where no display is set it starts Xvfb with a tray host (trayer); where no session bus
# is set it runs the command under dbus-run-session. Everything it started ends with it.
set -euo pipefail
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] || [ "${PELLARO_OWN_DISPLAY:-0}" = 1 ]; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 20 num <"$fifo" || { echo "with-desktop: Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$num"
  export PELLARO_XVFB_DISPLAY="$DISPLAY"
fi

if [ "${PELLARO_NO_TRAY:-0}" != 1 ] && command -v trayer >/dev/null; then
  trayer --edge bottom --align right --widthtype pixel --width 160 --height 24 \
         --SetDockType true --transparent false >/dev/null 2>&1 &
  pids+=($!)
  # The tray host has to own the tray selection before an icon can dock.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.3
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-run-session -- "$@"
else
  "$@"
fi
