#!/usr/bin/env bash
# Measures the wallpaper program on a virtual screen: time from start to the first background
# (the root's _XROOTPMAP_ID appearing) and the processor time that took, resident memory and CPU
# over a run of some minutes.
# Not a test: it prints figures to compare before and after a change.
#
#   bench/measure_vantrel.sh [seconds] [program]     (defaults: 180, build/vantrel)
#
# With 0 seconds only the start is measured.
#
# Runs with a private home (settings, caches, user database) in a temporary folder, so the
# user's own files are never touched. A short warm-up run first fills the caches; the figures
# are those of the second run.
set -euo pipefail

TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-180}"
PROGRAM="$(realpath "${2:-$TOP/build/vantrel}")"
SIZE="${MEASURE_SCREEN:-1920x1080x24}"

MEASURE_TOOLS="Xvfb xprop"
source "$TOP/bench/measure_common.sh"

root_pixmap() { xprop -display "$DISP" -root _XROOTPMAP_ID 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }

# Starts the program, waits for a background other than $1; the seconds it took go to WAITED.
WAITED=""
CPU_AT=""
start_and_wait() {
  local before="$1" t0 pm
  t0="$(now)"
  "$PROGRAM" >"$WORK/out.log" 2>&1 &
  PROG_PID=$!
  for _ in $(seq 3000); do
    pm="$(root_pixmap)"
    if [ -n "$pm" ] && [ "$pm" != "$before" ]; then
      WAITED="$(echo "$(now) $t0" | awk '{ printf "%.3f", $1 - $2 }')"
      # the program's own processor time till then: on a busy machine the steadier figure
      CPU_AT="$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$PROG_PID/stat" 2>/dev/null || echo "?")"
      return 0
    fi
    kill -0 "$PROG_PID" 2>/dev/null || { echo "program ended early" >&2; cat "$WORK/out.log" >&2; return 1; }
    sleep 0.01
  done
  echo "no background after 30 s" >&2
  return 1
}

echo "program:  $PROGRAM"
echo "screen:   $SIZE on $DISP"
start_and_wait ""
sleep 2
stop_program
echo "warm-up:  first background after ${WAITED} s (cold caches)"

start_and_wait ""
echo "start:    first background after ${WAITED} s (warm caches)"
echo "          ${CPU_AT} s of processor time till then"
if [ "$SECONDS_TO_RUN" -le 0 ]; then
  stop_program
  exit 0
fi
measure_steady "after the first background"
