#!/usr/bin/env bash
# Measures the clock window on a virtual screen: time from start to the first drawn map (and
# the processor time that took), then resident memory and CPU over a run on the map page (or
# the page MEASURE_PAGE names) with the news ticker off.
# Not a test: it prints figures to compare before and after a change.
#
#   bench/measure_quorvel.sh [seconds] [program]     (defaults: 120, build/quorvel)
#
# With MEASURE_TICKER=1 the news ticker is on, scrolling a feed of 30 titles served on
# 127.0.0.1 by python3 for the run.
#
# MEASURE_PAGE=clock or sky measures that page instead of the map page: the program is started
# as a wall display of it (the "/a <page>" command line), so the page fills the screen. The
# peer is measured as for the map page. MEASURE_PAGE=skytab measures the sky page as a user
# reaches it in the normal window: started on the map page, then a click on the Sky tab (through
# the X test extension, by python3's ctypes and libXtst), the run measured once the sky shows.
#
# In the same run and on the same screen the peer sun clock (sunclock -map, a 1920 x 960 map
# window; installed from the benchmarks' package list in setup.sh) is measured the same way, and
# the table at the end gives our figures, the peer's and their ratios.
#
# MEASURE_HOME_LONG=L moves home to longitude L (latitude 40, zone UTC) before the measured run,
# so that the sky page can be measured by day or by night whatever the hour (L = -75 is day
# about 17 h UTC, 0 night in December).
#
# With 0 seconds only the start is measured. Needs Xvfb, xprop and xwd (package x11-apps) and
# python3 (to read the screen dumps).
#
# Runs with a private home (settings, caches, user database) in a temporary folder, so the
# user's own files are never touched. A short warm-up run first fills the caches; the figures
# are those of the second run.
set -euo pipefail

TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-120}"
PROGRAM="$(realpath "${2:-$TOP/build/quorvel}")"
SIZE="${MEASURE_SCREEN:-1920x1080x24}"

PAGE="${MEASURE_PAGE:-map}"
case "$PAGE" in
  map) PAGE_ARGS=() ;;
  clock | sky) PAGE_ARGS=(/a "$PAGE") ;;
  skytab) PAGE_ARGS=() ;;
  *) echo "MEASURE_PAGE is map, clock, sky or skytab, not $PAGE" >&2; exit 1 ;;
esac

MEASURE_TOOLS="Xvfb xprop xwd python3"
source "$TOP/bench/measure_common.sh"

# Whether the screen shows a map: many colours in the band where the map page draws it (an
# empty window is one colour, the date strip and text a few). The argument is how many: our
# shaded picture has hundreds, the peer's flat-coloured map some fifty. The clock page's globe
# and the sky page's shaded sky fill the same band with as many.
cat >"$WORK/drawn.py" <<'PY'
import struct, sys
d = sys.stdin.buffer.read()
if len(d) < 100:
    sys.exit(1)
h = struct.unpack('>25I', d[:100])
size, depth, w, ht, order, bpp, bpl, ncolors = h[0], h[3], h[4], h[5], h[7], h[11], h[12], h[19]
if bpp != 32:
    sys.exit(1)
px = d[size + 12 * ncolors:]
seen = set()
for y in range(ht // 10, ht // 2, 9):
    row = y * bpl
    for x in range(0, w, 11):
        seen.add(px[row + 4 * x:row + 4 * x + 3])
sys.exit(0 if len(seen) > int(sys.argv[1]) else 1)
PY
map_drawn() { xwd -display "$DISP" -root -silent 2>/dev/null | python3 "$WORK/drawn.py" 100; }

# The Sky tab of the normal window: the third tab of the strip at the top, found between the
# grey borders of the unselected tabs on the strip's eighth row, clicked through the X test
# extension. Exits 0 when the night sky then shows (the band of the map mostly dark).
cat >"$WORK/skytab.py" <<'PY'
import ctypes, struct, subprocess, sys, time
def dump():
    d = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    h = struct.unpack('>25I', d[:100])
    return h[4], h[5], h[12], d[h[0] + 12 * h[19]:]
w, ht, bpl, px = dump()
row = px[8 * bpl:9 * bpl]
borders = [x for x in range(w) if row[4 * x:4 * x + 3] == b"\x80\x80\x80"]
if len(borders) < 4:
    sys.exit("no tab strip found")
x, y = (borders[2] + borders[3]) // 2, 17
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xt = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
if not d:
    sys.exit("no display")
xt.XTestFakeMotionEvent(d, -1, x, y, 0)
x11.XFlush(d)
time.sleep(0.1)
xt.XTestFakeButtonEvent(d, 1, 1, 0)
x11.XFlush(d)
time.sleep(0.05)
xt.XTestFakeButtonEvent(d, 1, 0, 0)
x11.XFlush(d)
x11.XCloseDisplay(d)
for _ in range(100):
    time.sleep(0.1)
    w, ht, bpl, px = dump()
    dark = n = 0
    for yy in range(ht // 10, ht // 2, 7):
        for xx in range(0, w, 13):
            o = yy * bpl + 4 * xx
            n += 1
            dark += max(px[o:o + 3]) < 60
    if dark > 0.8 * n:
        sys.exit(0)
sys.exit("the sky did not show after the click on its tab")
PY
peer_map_drawn() { xwd -display "$DISP" -root -silent 2>/dev/null | python3 "$WORK/drawn.py" 20; }

# Starts the program and waits for the first map; the seconds it took go to WAITED.
WAITED=""
CPU_AT=""
start_and_wait() {
  local t0
  t0="$(now)"
  "$PROGRAM" "${PAGE_ARGS[@]}" >"$WORK/out.log" 2>&1 &
  PROG_PID=$!
  for _ in $(seq 1500); do
    if map_drawn; then
      WAITED="$(echo "$(now) $t0" | awk '{ printf "%.3f", $1 - $2 }')"
      CPU_AT="$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$PROG_PID/stat" 2>/dev/null || echo "?")"
      return 0
    fi
    kill -0 "$PROG_PID" 2>/dev/null || { echo "program ended early" >&2; cat "$WORK/out.log" >&2; return 1; }
    sleep 0.02
  done
  echo "no map after 60 s" >&2
  return 1
}

echo "program:  $PROGRAM"
echo "screen:   $SIZE on $DISP"
echo "page:     $PAGE"
start_and_wait
sleep 2
stop_program
echo "warm-up:  first map after ${WAITED} s (cold caches; a screen dump takes some 0.1 s)"

if [ "${MEASURE_TICKER:-0}" = 1 ]; then
  mkdir -p "$WORK/feed"
  python3 - "$WORK/feed/rss.xml" <<'PY'
import sys
items = "".join(f"<item><title>Story number {i}: a headline of the usual length</title>"
                f"<link>https://news.example.org/{i}</link></item>" for i in range(30))
open(sys.argv[1], "w").write(f'<?xml version="1.0"?><rss version="2.0"><channel><title>Test feed</title>{items}</channel></rss>')
PY
  PORT="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  (cd "$WORK/feed" && exec python3 -m http.server "$PORT" --bind 127.0.0.1 >/dev/null 2>&1) &
  FEED_PID=$!
  trap 'kill $FEED_PID 2>/dev/null; cleanup' EXIT
  python3 - "$XDG_DATA_HOME" "http://127.0.0.1:$PORT/rss.xml" <<'PY'
import glob, sqlite3, sys
db = sqlite3.connect(glob.glob(sys.argv[1] + "/Tolvern/*/user.db")[0])
for k, v in (("with rss", "yes"), ("rss url", sys.argv[2])):
    db.execute("delete from ini where key = ?", (k,))
    db.execute("insert into ini (key, value) values (?, ?)", (k, v))
db.commit()
PY
  echo "ticker:   on, feed at http://127.0.0.1:$PORT/rss.xml"
fi

if [ -n "${MEASURE_HOME_LONG:-}" ]; then
  python3 - "$XDG_DATA_HOME" "$MEASURE_HOME_LONG" <<'PY'
import glob, sqlite3, sys
db = sqlite3.connect(glob.glob(sys.argv[1] + "/Tolvern/*/user.db")[0])
db.execute("delete from locations where name = 'Measured|Home'")
db.execute("insert into locations (name, zone, long, lat) values ('Measured|Home', 'UTC', ?, 40)", (float(sys.argv[2]),))
db.execute("delete from ini where key = 'home'")
db.execute("insert into ini (key, value) values ('home', 'Measured|Home')")
db.commit()
PY
  echo "home:     longitude $MEASURE_HOME_LONG, latitude 40, zone UTC"
fi

start_and_wait
echo "start:    first map after ${WAITED} s (warm caches)"
echo "          ${CPU_AT} s of processor time till then"
OURS_WAITED="$WAITED" OURS_CPU_AT="$CPU_AT"
if [ "$SECONDS_TO_RUN" -le 0 ]; then
  stop_program
else
  if [ "$PAGE" = skytab ]; then
    python3 "$WORK/skytab.py"
    sleep 2
    measure_steady "on the sky page reached by its tab"
  else
    measure_steady "on the $PAGE page"
  fi
fi
OURS_CPU="$STEADY_CPU" OURS_RSS="$STEADY_RSS"

# The peer's map window covers the band the check looks at, as our page does.
run_peer peer_map_drawn "map" -map -mapgeom 1920x960+0+0

echo
ratio_head
ratio_line "start to the first $PAGE" "$OURS_WAITED" "$PEER_WAITED" s
ratio_line "processor time till then" "$OURS_CPU_AT" "$PEER_CPU_AT" s
if [ "$SECONDS_TO_RUN" -gt 0 ]; then
  ratio_line "CPU, $PAGE page" "$OURS_CPU" "$PEER_CPU" "%"
  ratio_line "resident memory (average)" "$OURS_RSS" "$PEER_RSS" MB
fi
