#!/usr/bin/env bash
# Short libFuzzer sessions: builds the fuzz targets with clang in build-fuzz/ and runs each
# (or the one named) for the given seconds (60 unless told) on a copy of its seed corpus.
#   tools/fuzz.sh [name|all] [seconds]     for example: tools/fuzz.sh text 30
# New inputs collect in build-fuzz/corpus/<name>/, crashing ones in build-fuzz/crashes/<name>/;
# the output of each session is in build-fuzz/logs/<name>.log.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$TOP/setup.sh"
FUZZ_BUILD="$TOP/build-fuzz"

only="${1:-all}"
seconds="${2:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [name|all] [seconds]" >&2
  exit 2
fi

names=()
for f in "$TOP"/fuzz/fuzz_*.cpp; do
  [ -e "$f" ] || continue
  n="$(basename "$f" .cpp)"
  n="${n#fuzz_}"
  [ "$only" = all ] || [ "$only" = "$n" ] && names+=("$n")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "No fuzz target named \"$only\" (fuzz/fuzz_<name>.cpp)." >&2
  exit 2
fi

# Only fuzzing needs clang and its libFuzzer runtime.
install_missing
install_missing "${CHECK_PACKAGES[@]}"
export CC=clang CXX=clang++
configure_build "$FUZZ_BUILD" -DTOLVERN_FUZZ=ON
echo "Building ${names[*]/#/fuzz_} with clang in $FUZZ_BUILD"
build_targets "$FUZZ_BUILD" "${names[@]/#/fuzz_}"

export_sanitizer_options
export QT_QPA_PLATFORM=offscreen
failed=()
for n in "${names[@]}"; do
  corpus="$FUZZ_BUILD/corpus/$n" crashes="$FUZZ_BUILD/crashes/$n" log="$FUZZ_BUILD/logs/$n.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  [ -d "$TOP/fuzz/corpus/$n" ] && cp -rn "$TOP/fuzz/corpus/$n/." "$corpus/"
  echo "Fuzzing $n for $seconds s"
  # The target runs in a scratch folder of its own, so that nothing it writes lands elsewhere.
  scratch="$(mktemp -d)"
  if (cd "$scratch" && "$FUZZ_BUILD/fuzz/fuzz_$n" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus") >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "  $n: ${runs:-?} runs, no failure; corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "  $n: FAILED; the report is in $log, the input in $crashes/"
    tail -n 30 "$log"
    failed+=("$n")
  fi
  rm -rf "$scratch"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failures in: ${failed[*]}" >&2
  exit 1
fi
