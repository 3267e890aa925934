#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, GUI and system) in one CTest run,
# then does the same once more in the sanitizer build (build-asan: AddressSanitizer and
# UndefinedBehaviorSanitizer), which also runs each fuzz harness for a few seconds.
# SANITIZE=0 leaves the sanitizer build out. Arguments go to both CTest runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
SANITIZE=${SANITIZE:-1}
export SANITIZE
start=$SECONDS
bash "$here/scripts/bootstrap.sh"
echo "test: built in $((SECONDS - start)) s"

run_tests() {
  local phase=$SECONDS
  local result=0
  (cd "$1" && "$here/scripts/with-desktop.sh" ctest --output-on-failure -j"${TEST_JOBS:-2}" "${@:2}") || result=$?
  echo "test: $1 tested in $((SECONDS - phase)) s"
  return $result
}

status=0
run_tests "${BUILD_DIR:-$here/build}" "$@" || status=1
if [ "$SANITIZE" = 1 ]; then
  run_tests "${SANITIZE_BUILD_DIR:-$here/build-asan}" "$@" || status=1
fi
echo "test: $((SECONDS - start)) s in all"
exit $status
