#!/usr/bin/env bash
# Measures the wallpaper program on a virtual screen: time from start to the first background
# (the root's _XROOTPMAP_ID appearing) and the processor time that took, resident memory and CPU
# over a run of some minutes.
# Not a test: it prints figures to compare before and after a change.
#
#   bench/measure_vantrel.sh [seconds] [program]     (defaults: 180, build/vantrel)
#
# In the same run and on the same screen the peer sun clock (sunclock -screensaver, which draws
# its 1920 x 960 map on the root window; installed from the benchmarks' package list in
# setup.sh) is measured first, the same way, and the table at the end gives our figures, the
# peer's and their ratios.
#
# With 0 seconds only the start is measured. Needs Xvfb, xprop, xwd (package x11-apps) and
# python3 (to read the peer's screen dumps).
#
# Runs with a private home (settings, caches, user database) in a temporary folder, so the
# user's own files are never touched. A short warm-up run first fills the caches; the figures
# are those of the second run.
set -euo pipefail

TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-180}"
PROGRAM="$(realpath "${2:-$TOP/build/vantrel}")"
SIZE="${MEASURE_SCREEN:-1920x1080x24}"

MEASURE_TOOLS="Xvfb xprop xwd python3"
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

# The peer first, on the screen's bare root: it writes its map there and sets no root property,
# so its first picture is seen in a screen dump (colours of a map where the weave was).
cat >"$WORK/drawn.py" <<'PY'
import struct, sys
d = sys.stdin.buffer.read()
if len(d) < 100:
    sys.exit(1)
h = struct.unpack('>25I', d[:100])
size, w, ht, bpp, bpl, ncolors = h[0], h[4], h[5], h[11], h[12], h[19]
if bpp != 32:
    sys.exit(1)
px = d[size + 12 * ncolors:]
seen = set()
for y in range(ht // 4, 3 * ht // 4, 9):
    row = y * bpl
    for x in range(0, w, 11):
        seen.add(px[row + 4 * x:row + 4 * x + 3])
sys.exit(0 if len(seen) > 20 else 1)
PY
root_drawn() { xwd -display "$DISP" -root -silent 2>/dev/null | python3 "$WORK/drawn.py"; }
echo "screen:   $SIZE on $DISP"
run_peer root_drawn "background" -screensaver -fixedrootpos -mapgeom 1920x960+0+60
echo

echo "program:  $PROGRAM"
start_and_wait ""
sleep 2
stop_program
echo "warm-up:  first background after ${WAITED} s (cold caches)"

start_and_wait ""
echo "start:    first background after ${WAITED} s (warm caches)"
echo "          ${CPU_AT} s of processor time till then"
if [ "$SECONDS_TO_RUN" -le 0 ]; then
  stop_program
else
  measure_steady "after the first background"
fi

echo
ratio_head
ratio_line "start to first background" "$WAITED" "$PEER_WAITED" s
ratio_line "processor time till then" "$CPU_AT" "$PEER_CPU_AT" s
if [ "$SECONDS_TO_RUN" -gt 0 ]; then
  ratio_line "CPU" "$STEADY_CPU" "$PEER_CPU" "%"
  ratio_line "resident memory (average)" "$STEADY_RSS" "$PEER_RSS" MB
fi
