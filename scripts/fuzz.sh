#!/usr/bin/env bash
# fuzz.sh [SECONDS] [HARNESS...]: runs the fuzz harnesses of the sanitizer build
# (built by scripts/test.sh, or by SANITIZE=1 scripts/bootstrap.sh) for
# SECONDS each (default 300) and prints, per harness, the executions and what it
# found. New inputs join build-asan/fuzz/corpus/<harness>; a crash, leak, time-out
# or memory overrun is written to build-asan/fuzz/findings/ and belongs, once
# fixed, in a row of the unit test of the parser.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${SANITIZE_BUILD_DIR:-$here/build-asan}"
seconds="${1:-300}"
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for h in "$build"/fuzz/fuzz_*; do
    [ -x "$h" ] && harnesses+=("$(basename "$h")")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: no harnesses in $build/fuzz; build them with: SANITIZE=1 bash scripts/bootstrap.sh" >&2
  exit 1
fi
findings="$build/fuzz/findings"
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

printf '%-24s %14s %10s %8s %s\n' harness executions exec/s corpus findings
total=0
found=0
for h in "${harnesses[@]}"; do
  corpus="$build/fuzz/corpus/$h"
  mkdir -p "$corpus"
  log="$findings/$h.log"
  before=$(ls "$findings" | grep -c -E "^$h-(crash|leak|timeout|oom|slow-unit)-" || true)
  "$build/fuzz/$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/$h-" "$corpus" "$here/tests/fuzz/corpus/$h" >"$log" 2>&1 || true
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  speed=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  after=$(ls "$findings" | grep -c -E "^$h-(crash|leak|timeout|oom|slow-unit)-" || true)
  new=$((after - before))
  [ -z "$runs" ] && { runs=0; new=$((new + 1)); }
  printf '%-24s %14s %10s %8s %s\n' "$h" "$runs" "${speed:-0}" "$(ls "$corpus" | wc -l)" \
    "$([ "$new" -eq 0 ] && echo none || echo "$new, see $log")"
  total=$((total + runs))
  found=$((found + new))
done
echo "fuzz: $total executions in all, $found findings"
[ "$found" -eq 0 ]
