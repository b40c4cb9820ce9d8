# shellcheck shell=bash
# Shared part of the measuring scripts (sourced, not run): checks the tools and the program,
# starts Xvfb on a free display with a private home in a temporary folder, and gives the helpers
# for stopping the program and reading its processor time and resident memory.
#
# Before sourcing, the script sets PROGRAM and SIZE, and MEASURE_TOOLS to the tools it needs.
# Afterwards WORK is the temporary folder (removed at exit), DISP the display, and the
# environment points at both.

# The peer sun clock comes from the benchmarks' package list.
# shellcheck source=../setup.sh
source "$TOP/setup.sh"
install_missing "${BENCH_PACKAGES[@]}"

for tool in $MEASURE_TOOLS sunclock; do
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
# the program at the end. The figures stay in STEADY_CPU (percent of one core), STEADY_RSS
# (average MB), STEADY_END and STEADY_PEAK (MB).
STEADY_CPU="" STEADY_RSS="" STEADY_END="" STEADY_PEAK=""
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
  STEADY_CPU="$(awk -v a="$ticks0" -v b="$ticks1" -v s="$t0" -v e="$t1" -v hz="$TICK" \
    'BEGIN { printf "%.3f", 100 * (b - a) / hz / (e - s) }')"
  STEADY_RSS="$(awk -v s="$sum" -v n="$n" 'BEGIN { printf "%.1f", s / n / 1024 }')"
  STEADY_END="$(awk -v l="$rss" 'BEGIN { printf "%.1f", l / 1024 }')"
  STEADY_PEAK="$(awk -v m="$max" 'BEGIN { printf "%.1f", m / 1024 }')"
  printf "cpu:      %s %% of one core over %.0f s %s\n" "$STEADY_CPU" "$(echo "$t1 $t0" | awk '{ print $1 - $2 }')" "$1"
  echo "resident: $STEADY_END MB at the end, $STEADY_RSS MB average, $STEADY_PEAK MB peak"
  stop_program
}

# The peer: the sun clock of the Debian package sunclock, measured on the same screen in the same
# run. run_peer <drawn-check> <what> <arguments...> starts it twice (a warm-up, then the
# measured run), waits each time until <drawn-check> succeeds, and measures it as the program
# above; its figures stay in PEER_WAITED, PEER_CPU_AT and PEER_CPU, PEER_RSS, PEER_END.
PEER_WAITED="" PEER_CPU_AT="" PEER_CPU="" PEER_RSS="" PEER_END=""
run_peer() {
  local check="$1" what="$2" t0 run
  shift 2
  for run in warm-up measured; do
    t0="$(now)"
    sunclock "$@" >"$WORK/peer.log" 2>&1 &
    PROG_PID=$!
    PEER_WAITED=""
    for _ in $(seq 1500); do
      if "$check"; then
        PEER_WAITED="$(echo "$(now) $t0" | awk '{ printf "%.3f", $1 - $2 }')"
        PEER_CPU_AT="$(awk -v hz="$TICK" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$PROG_PID/stat" 2>/dev/null || echo "?")"
        break
      fi
      kill -0 "$PROG_PID" 2>/dev/null || { echo "the peer ended early" >&2; cat "$WORK/peer.log" >&2; exit 1; }
      sleep 0.02
    done
    [ -n "$PEER_WAITED" ] || { echo "the peer drew nothing in 30 s" >&2; exit 1; }
    if [ "$run" = warm-up ]; then
      sleep 2
      stop_program
    fi
  done
  echo "peer:     sunclock $*"
  echo "start:    first $what after ${PEER_WAITED} s (warm caches)"
  echo "          ${PEER_CPU_AT} s of processor time till then"
  if [ "$SECONDS_TO_RUN" -le 0 ]; then
    stop_program
    return
  fi
  measure_steady "(the peer)"
  PEER_CPU="$STEADY_CPU" PEER_RSS="$STEADY_RSS" PEER_END="$STEADY_END"
}

# ratio_line <figure> <ours> <peer> <unit>: one line of the side-by-side table.
ratio_line() {
  awk -v f="$1" -v a="$2" -v b="$3" -v u="$4" \
    'BEGIN { printf "| %-28s | %10s %-5s | %10s %-5s | %6s |\n", f, a, u, b, u, (b > 0 ? sprintf("%.2fx", a / b) : "-") }'
}
ratio_head() {
  printf "| %-28s | %16s | %16s | %7s |\n" figure ours peer ratio
  printf "|%s|%s|%s|%s|\n" "------------------------------" "------------------" "------------------" "---------"
}
