#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, GUI and system) in one CTest run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/bootstrap.sh"
build="${BUILD_DIR:-$here/build}"
cd "$build"
"$here/scripts/with-desktop.sh" ctest --output-on-failure -j"${TEST_JOBS:-2}" "$@"
