#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite against the embedded demo OA server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/bootstrap.sh"
build="${BUILD_DIR:-$here/build}"
exec "$build/bin/oa-demo-server" "$@"
