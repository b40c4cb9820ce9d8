# shellcheck shell=bash
# Shared part of the measuring scripts (sourced, not run): checks the tools and the program,
# starts Xvfb on a free display with a private home in a temporary folder, and gives the helpers
# for stopping the program and reading its processor time and resident memory.
#
# Before sourcing, the script sets PROGRAM and SIZE, and MEASURE_TOOLS to the tools it needs.
# Afterwards WORK is the temporary folder (removed at exit), DISP the display, and the
# environment points at both.

for tool in $MEASURE_TOOLS; do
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

stop_program() {
  kill "$PROG_PID" 2>/dev/null || true
  wait "$PROG_PID" 2>/dev/null || true
  PROG_PID=""
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
TICK="$(getconf CLK_TCK)"

# The steady run of the started program over SECONDS_TO_RUN seconds: its share of one core and
# its resident memory, sampled once a second; $1 says what the run was (for the cpu line). Stops
# the program at the end.
measure_steady() {
  local ticks0 t0 ticks1 t1 max=0 sum=0 n=0 rss=0 end
  ticks0="$(cpu_ticks "$PROG_PID")"
  t0="$(now)"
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
  awk -v a="$ticks0" -v b="$ticks1" -v s="$t0" -v e="$t1" -v hz="$TICK" -v what="$1" \
    'BEGIN { printf "cpu:      %.3f %% of one core over %.0f s %s\n", 100 * (b - a) / hz / (e - s), e - s, what }'
  awk -v m="$max" -v s="$sum" -v n="$n" -v l="$rss" \
    'BEGIN { printf "resident: %.1f MB at the end, %.1f MB average, %.1f MB peak\n", l / 1024, s / n / 1024, m / 1024 }'
  stop_program
}
