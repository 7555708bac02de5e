#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ and runs each for a while from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]    (30 seconds each, every target, by default)
#
# A crash, a sanitizer report or a broken rule ends that target's run and fails the script;
# the input that caused it is kept in fuzz/corpus/TARGET/ as a regression case, so that
# every later run tries it first. What the fuzzer learns otherwise stays in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
  work=build/fuzz/runs/$target
  mkdir -p "$work/learned"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  echo "Fuzzing $target for $seconds seconds"
  if ! build/fuzz/fuzz/"${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" "$work/learned" "fuzz/corpus/$target" \
      >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "fuzz/corpus/$target/regression-$(basename "$artifact")"
      echo "Kept fuzz/corpus/$target/regression-$(basename "$artifact")"
    done
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units' "$work/log" || true
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
