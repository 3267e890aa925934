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

# The end of each failed test's output, from CTest's log of the run in build folder $1. The
# whole output scrolled past long before the run ended; a CI excerpt shows the end of the log.
failed_output() {
  local log="$1/Testing/Temporary/LastTest.log" list="$1/Testing/Temporary/LastTestsFailed.log"
  [ -f "$list" ] && [ -f "$log" ] || return 0
  local name
  while IFS=: read -r _ name; do
    echo "test: ==== end of the output of $name ($1) ===="
    awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && $NF == name { inside = 1 }
      inside { print }
      inside && index($0, "\"" name "\" end time:") == 1 { inside = 0 }
    ' "$log" | tail -n "${FAILED_OUTPUT_LINES:-120}"
  done < "$list"
}

builds=("${BUILD_DIR:-$here/build}")
if [ "$SANITIZE" = 1 ]; then
  builds+=("${SANITIZE_BUILD_DIR:-$here/build-asan}")
fi
failed=()
for dir in "${builds[@]}"; do
  run_tests "$dir" "$@" || failed+=("$dir")
done
for dir in "${failed[@]}"; do failed_output "$dir"; done
echo "test: $((SECONDS - start)) s in all"
[ "${#failed[@]}" = 0 ]
