#!/usr/bin/env bash
# with-desktop.sh COMMAND...: runs COMMAND inside a desktop like the ones the suite's users
# have. Where no display is set (or PELLARO_OWN_DISPLAY=1) it starts a private Xvfb screen
# with
#   - a window manager (openbox), which frames windows and keeps them on the screen,
#   - a tray host at the bottom right that reserves its strip (trayer), so the work area
#     ends above it, as with a desktop panel,
#   - the GTK platform theme that Qt loads on GNOME, Xfce, Cinnamon and MATE
#     (XDG_CURRENT_DESKTOP=GNOME; PELLARO_PLAIN_THEME=1 leaves it out).
# On a display of the user's own it only adds a tray host (PELLARO_NO_TRAY=1: not even that).
# Where no session bus is set it runs COMMAND under dbus-run-session. Everything it started
# ends with it.
set -euo pipefail
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  local tries=$(($1 * 10)); shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The work area of the first desktop ends above the tray's strip.
work_area_reserved() {
  local height
  height=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *[0-9]*, *[0-9]*, *[0-9]*, *\([0-9]*\).*/\1/p')
  [ -n "$height" ] && [ "$height" -lt "$screen_height" ]
}

own_display=0
if [ -z "${DISPLAY:-}" ] || [ "${PELLARO_OWN_DISPLAY:-0}" = 1 ]; then
  own_display=1
  screen_height=800
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 4 -screen 0 "1280x${screen_height}x24" -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 20 num <"$fifo" || { echo "with-desktop: Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$num"
  export PELLARO_XVFB_DISPLAY="$DISPLAY"

  if command -v openbox >/dev/null; then
    # The system's configuration, not one a user of this machine may have changed. On a
    # busy machine a start can fail; a second try follows.
    wm_log=$(mktemp)
    for try in 1 2 3; do
      openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$wm_log" 2>&1 &
      pids+=($!)
      wait_for 20 has_window_manager && break
      echo "with-desktop: openbox did not start (try $try): $(tail -n 3 "$wm_log")" >&2
      kill "${pids[-1]}" 2>/dev/null || true
    done
    rm -f "$wm_log"
  else
    echo "with-desktop: no openbox (scripts/bootstrap.sh installs it); windows have no frames" >&2
  fi
  if [ "${PELLARO_PLAIN_THEME:-0}" != 1 ]; then
    export XDG_CURRENT_DESKTOP=GNOME
  fi
fi

if [ "${PELLARO_NO_TRAY:-0}" != 1 ] && command -v trayer >/dev/null; then
  trayer --edge bottom --align right --widthtype pixel --width 160 --height 24 \
         --SetDockType true --SetPartialStrut true --transparent false >/dev/null 2>&1 &
  pids+=($!)
  if [ "$own_display" = 1 ] && has_window_manager; then
    # The window manager moves the work area's edge once the tray's strip is reserved; the
    # tray selection is taken while the strip is set up.
    wait_for 20 work_area_reserved || echo "with-desktop: the tray's strip was not reserved" >&2
  else
    wait_for 20 xdpyinfo >/dev/null 2>&1 || true
  fi
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-run-session -- "$@"
else
  "$@"
fi
