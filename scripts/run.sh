#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tray agent Nimbra against the demo OA server,
# logged in as the demo user, from a portable directory under the build tree (build/run/).
# Without a display both run inside a private Xvfb desktop with a tray host, and a screenshot
# of that desktop is written to build/run/screenshot.png. Ctrl+C ends both.
#
# Environment: BUILD_DIR (default build/), PELLARO_RUN_PORT (the demo server's port; default
# a free one), PELLARO_SCREENSHOT_DELAY (seconds before the screenshot; default 12).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$here/build}"

if [ "${PELLARO_RUN_INNER:-0}" != 1 ]; then
  [ "${PELLARO_SKIP_BOOTSTRAP:-0}" = 1 ] || bash "$here/scripts/bootstrap.sh"
  run="$build/run"
  mkdir -p "$run"
  # The agent's directory is a portable install: the programs beside their files. Copies,
  # not links, since a program finds its directory from its own file.
  for program in Nimbra Tabsight Skivara Quillet Lumeno Pagora Calendo nimbraupdate deskmsg; do
    if [ -x "$build/bin/$program" ]; then
      cp -f "$build/bin/$program" "$run/$program"
    fi
  done
  # The agent refuses to start without its function viewer; a placeholder stands in for a
  # build that has not got one.
  [ -e "$run/Tabsight" ] || { printf '#!/bin/sh\nexit 0\n' >"$run/Tabsight"; chmod +x "$run/Tabsight"; }
  cp -f "$build/bin/NewsBeep.wav" "$run/NewsBeep.wav"
  export PELLARO_RUN_INNER=1
  if [ -z "${DISPLAY:-}" ]; then
    exec "$here/scripts/with-desktop.sh" "$0" "$@"
  fi
fi

run="$build/run"
server_out="$run/oa-demo-server.out"
pids=()
cleanup() {
  trap - INT TERM EXIT
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'cleanup; exit 130' INT TERM
trap cleanup EXIT

# The demo server's data, plus the full-upgrade program and its published checksum, so the
# customization dialog's upgrade works against the demo server as it would against a real one.
data="$run/oadata"
rm -rf "$data"
cp -r "$here/oaserver/data" "$data"
if [ -x "$build/bin/nimbraupdate" ]; then
  mkdir -p "$data/www/nimbra"
  cp -f "$build/bin/nimbraupdate" "$data/www/nimbra/nimbraupdate"
  (cd "$data/www/nimbra" && sha256sum nimbraupdate >nimbraupdate.sha256)
fi

"$build/bin/oa-demo-server" --port "${PELLARO_RUN_PORT:-0}" --data "$data" >"$server_out" 2>"$run/oa-demo-server.log" &
pids+=($!)
address=""
for _ in $(seq 100); do
  address=$(head -n 1 "$server_out" 2>/dev/null || true)
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "run: the demo OA server did not start (see $run/oa-demo-server.log)" >&2; exit 1; }
case "$address" in */) ;; *) address="$address/" ;; esac

# sysfile.ini for the demo user demo/demo (the password goes in on standard input and is
# stored scrambled, readable by the user alone); sysclient.ini is the server's master copy.
printf 'demo\n' | "$build/bin/nimbra-settings" "$run/sysfile.ini" "$address" demo
# The maker's addresses point at the demo server ([system] is the file's only section).
printf 'upgradeurl=%snimbra/nimbraupdate\r\nmakersite=%s\r\nproductpage=%shelp.html\r\n' \
  "$address" "$address" "$address" >>"$run/sysfile.ini"
cp -f "$here/oaserver/data/sysclient.ini" "$run/sysclient.ini"

"$run/Nimbra" 2>"$run/Nimbra.log" &
pids+=($!)

echo "Demo OA server: $address   (log: $run/oa-demo-server.log)"
echo "Nimbra runs from $run as the demo user (log: $run/Nimbra.log, errors: $run/Errors.txt)."
echo "Post a message to the demo user: open ${address}admin/ in a browser on this machine and"
echo "  use its form, or: curl -d 'user=demo&sender=admin&subject=Hello&body=Test' ${address}admin/message"
echo "The agent announces it at its next poll (every 8 s). Ctrl+C ends both."

if [ -n "${PELLARO_XVFB_DISPLAY:-}" ] && command -v import >/dev/null; then
  (
    sleep "${PELLARO_SCREENSHOT_DELAY:-12}"
    if import -window root "$run/screenshot.png" 2>/dev/null; then
      echo "Screenshot of the virtual desktop ($DISPLAY): $run/screenshot.png"
    fi
  ) &
  pids+=($!)
fi

wait "${pids[1]}" || true
