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

for tool in Xvfb xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 1; }

WORK="$(mktemp -d)"
XVFB_PID=""
PROG_PID=""
cleanup() {
  [ -n "$PROG_PID" ] && kill "$PROG_PID" 2>/dev/null && wait "$PROG_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A free display number.
DISP=""
for n in $(seq 70 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then DISP=":$n"; break; fi
done
[ -n "$DISP" ] || { echo "no free display" >&2; exit 1; }
Xvfb "$DISP" -screen 0 "$SIZE" -noreset -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 200); do
  xprop -display "$DISP" -root >/dev/null 2>&1 && break
  sleep 0.05
done

export DISPLAY="$DISP" HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run"
unset QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

now() { date +%s.%N; }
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

stop_program() {
  kill "$PROG_PID" 2>/dev/null || true
  wait "$PROG_PID" 2>/dev/null || true
  PROG_PID=""
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
TICK="$(getconf CLK_TCK)"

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
ticks0="$(cpu_ticks "$PROG_PID")"
t0="$(now)"
max=0 sum=0 n=0 rss=0
end=$(( $(date +%s) + SECONDS_TO_RUN ))
while [ "$(date +%s)" -lt "$end" ]; do
  kill -0 "$PROG_PID" 2>/dev/null || { echo "program ended during the run" >&2; exit 1; }
  rss="$(rss_kb "$PROG_PID")"
  [ "$rss" -gt "$max" ] && max="$rss"
  sum=$(( sum + rss )); n=$(( n + 1 ))
  sleep 1
done
ticks1="$(cpu_ticks "$PROG_PID")"
t1="$(now)"
awk -v a="$ticks0" -v b="$ticks1" -v s="$t0" -v e="$t1" -v hz="$TICK" \
  'BEGIN { printf "cpu:      %.3f %% of one core over %.0f s after the first background\n", 100 * (b - a) / hz / (e - s), e - s }'
awk -v m="$max" -v s="$sum" -v n="$n" -v l="$rss" \
  'BEGIN { printf "resident: %.1f MB at the end, %.1f MB average, %.1f MB peak\n", l / 1024, s / n / 1024, m / 1024 }'
stop_program
