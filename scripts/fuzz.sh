#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for a set time and reports executions per second.
#   scripts/fuzz.sh BUILD_DIR SECONDS JOBS [TARGET...]
# Each target starts from a working corpus under BUILD_DIR/corpus/<name> (its seeds and kept inputs are
# copied in; what the run finds stays there for the next run). A failing input is written to
# BUILD_DIR/crashes/<name>/ and the script ends with status 1; copy a minimised one into the target's
# testdata/fuzz/<name>/ beside its source so `make test` replays it.
set -uo pipefail
build=$1 seconds=$2 jobs=$3
shift 3
list="$build/fuzz_targets.txt"
[ -f "$list" ] || { echo "fuzz: $list is missing; configure the fuzz build first" >&2; exit 2; }
mkdir -p "$build/logs"
# Symbolised stacks in the reports.
sym=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
if [ -n "$sym" ]; then export ASAN_SYMBOLIZER_PATH=$sym; fi
run_one() {
  local name=$1 prog=$2 kept=$3 seeds=$4
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name/" log="$build/logs/$name.log"
  # Files a target writes stay in the build folder, also when a failing input ends the program.
  local tmp="$build/tmp/$name"
  mkdir -p "$corpus" "$crashes" "$tmp"
  local IFS=:
  if [ -d "$kept" ]; then find "$kept" -type f -exec cp -n -t "$corpus" {} + ; fi
  for s in $seeds; do
    if [ -d "$s" ]; then
      find "$s" -type f -exec cp -n -t "$corpus" {} +
    else
      echo "fuzz: $name: the seed folder $s is missing" >&2
    fi
  done
  TMPDIR="$tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$prog" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$crashes" "$corpus" >"$log" 2>&1
  local rc=$?
  local execs speed
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    printf '%-18s %10s execs/s %12s runs  ok\n' "$name" "${speed:-?}" "${execs:-?}"
  else
    printf '%-18s %10s execs/s %12s runs  FAILED (status %d, see %s and %s)\n' "$name" "${speed:-?}" \
      "${execs:-?}" $rc "$log" "$crashes"
  fi
  return $rc
}
export -f run_one
export build seconds
status=0
# One line per target: name, program, kept folder, seed folders.
while IFS=$'\t' read -r name prog kept seeds; do
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  printf '%s\0%s\0%s\0%s\0' "$name" "$prog" "$kept" "$seeds"
done <"$list" | xargs -0 -n 4 -P "$jobs" bash -c 'run_one "$@"' _ || status=1
exit $status
