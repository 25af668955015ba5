#!/usr/bin/env bash
# What the wall shows is what was read, under a compositing window manager and beside two busy
# loops: the feed changes before every ride pass (2, 4, 1 and 3 rides, advertisement pages in
# between the last ones), and after each pass the screen as the compositor shows it (the root
# window, not the program's own picture) holds exactly the rows of the feed just read.
#
# The compositor is picom (xcompmgr where picom is missing). KORVEL_E2E_DESKTOP=gnome-shell runs
# the same under GNOME Shell on X11 instead, where it is installed; it is not among the test
# packages, so that run is made by hand (ctest -R e2e_compositor_rides with the variable set).
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../data/e2e

monitor_title='^TVMonitor$'
desktop=${KORVEL_E2E_DESKTOP:-picom}
E2E_READS_PID=
E2E_BUSY_PIDS=
E2E_COMPOSITOR_PID=

end_helpers() {
  local status=$? pid
  [ "$status" = 0 ] || show_history
  for pid in $E2E_READS_PID $E2E_BUSY_PIDS $E2E_COMPOSITOR_PID; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  (exit "$status")
  e2e_cleanup
}
trap end_helpers EXIT

# A feed of the given number of rides, put in place by a rename as a dispatch program may do.
write_feed() {
  local count=$1 i feed=$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<KorvelTV>\r\n<KorvelInfoBlok>\r\n'
    for ((i = 1; i <= count; i++)); do
      printf '<RitInformatie>\r\n<Ritnummer>%d</Ritnummer>\r\n<Reiziger>Reiziger %d</Reiziger>\r\n' \
        $((2000 + i)) "$i"
      printf '<Wagen>%d</Wagen>\r\n<Datum>05-03-2024</Datum>\r\n' "$i"
      printf '<Tijdstip>05-03-2024 09:%02d</Tijdstip>\r\n<Verwacht>05-03-2024 09:%02d</Verwacht>\r\n' \
        $((10 + i)) $((10 + i + i % 2))
      printf '<Opmerking>Rit %d van %d</Opmerking>\r\n</RitInformatie>\r\n' "$i" "$count"
    done
    printf '</KorvelInfoBlok>\r\n</KorvelTV>\r\n'
  } >"$feed.new"
  mv "$feed.new" "$feed"
}

# Passes that have read the feed so far (the program opens and closes it once a pass).
feed_reads() { grep -c '^read ' "$E2E_DIR/reads.log" || true; }
reads_reached() { (($(feed_reads) >= $1)); }

# Rows of the ride list on the screen as the display shows it: the runs of the rows' silver and
# grey down the first column, left of its text, over the monitor's area.
rows_on_screen() {
  local rows
  xwd -root -silent >"$E2E_DIR/root.xwd" 2>/dev/null || return 1
  rows=$(python3 "$here/xwd_runs.py" "$E2E_DIR/root.xwd" c0c0c0,808080 $((mon_x + 1)) "$mon_y" "$mon_h") ||
    return 1
  echo "screen $(now_ms) $rows" >>"$E2E_DIR/screen.log"
  echo "$rows"
}
# What a failed run saw: the feed's readings and the rows on the screen, in time order.
show_history() {
  echo "--- feed readings and rows on the screen (ms since the epoch)" >&2
  sort -k2,2n "$E2E_DIR/reads.log" "$E2E_DIR/screen.log" 2>/dev/null | grep -v '^watching' |
    uniq -f2 -c >&2 || true
}
rows_are() { [ "$(rows_on_screen)" = "$1" ]; }

# After the pass that is the given read of the feed: the screen shows the given number of rows
# within a few seconds (the list is drawn in milliseconds; the bound leaves room for the busy
# loops and for a screenshot, which takes a second or more on a loaded machine). A stale screen
# was seen to stay stale for 13 to 78 seconds.
expect_rows_after_read() {
  local read=$1 rows=$2 within=$3
  wait_until "$within" reads_reached "$read" || fail "ride pass $read did not read the feed"
  if ! wait_until 8 rows_are "$rows"; then
    python3 "$here/../../scripts/lib/xwd2png.py" "$E2E_DIR/root.xwd" "$E2E_DIR/stale-$read.png" || true
    fail "after ride pass $read the screen shows $(rows_on_screen) rows, not the $rows read" \
      "(picture: $E2E_DIR/stale-$read.png; E2E_KEEP=1 keeps it)"
  fi
  echo "ride pass $read: $rows rows read, $rows rows on the screen"
}

start_compositor() {
  if command -v picom >/dev/null; then
    picom --backend xrender --no-vsync --config /dev/null >"$E2E_DIR/compositor.log" 2>&1 &
  elif command -v xcompmgr >/dev/null; then
    xcompmgr -n >"$E2E_DIR/compositor.log" 2>&1 &
  else
    echo "no compositing manager (picom or xcompmgr): skipped"
    exit 77
  fi
  E2E_COMPOSITOR_PID=$!
  compositing() { [ "$(python3 "$here/x11_probe.py" compositor)" = yes ]; }
  wait_until 20 compositing || fail "the compositing manager did not come up: $(cat "$E2E_DIR/compositor.log")"
}

case $desktop in
  picom)
    start_display
    start_compositor
    ;;
  gnome-shell)
    command -v gnome-shell >/dev/null || { echo "gnome-shell is not installed: skipped"; exit 77; }
    start_gnome_shell
    ;;
  *) fail "unknown desktop $desktop" ;;
esac
echo "desktop: $desktop"

make_program_folder
cp "$data/KorvelTV.autobrello.xml" "$E2E_FOLDER/KorvelTV.xml"  # rides every minute, pages 15 s
mkdir -p "$E2E_FOLDER/KorvelTV/XML"
write_feed 2
python3 "$here/file_reads.py" "$E2E_FOLDER/KorvelTV/XML" TV_KORVEL.XML >"$E2E_DIR/reads.log" &
E2E_READS_PID=$!
wait_until 10 grep -q '^watching$' "$E2E_DIR/reads.log" || fail "the feed cannot be watched"

# Two busy loops, as on a loaded TV PC, for the whole run.
for _ in 1 2; do
  (while :; do :; done) &
  E2E_BUSY_PIDS="$E2E_BUSY_PIDS $!"
done

start_program
wait_until 30 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
read -r mon_x mon_y _ mon_h <<<"$(window_geometry "$monitor")"

# The first pass comes 5 s after start; the next ones a minute apart.
expect_rows_after_read 1 2 30
write_feed 4
expect_rows_after_read 2 4 90

# From here a page shows for 15 s before each of the next passes: pages take turns with the list,
# one page between two passes, and a turn over two pages ends with the second.
for page in 1 2; do
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs96 Pagina %d\\par}' "$page" \
    >"$E2E_FOLDER/KorvelTV/XML/TV_KORVEL_PUB_$page.RTF"
done
write_feed 1
wait_until 90 rows_are 0 || fail "the page did not replace the list"
expect_rows_after_read 3 1 30
write_feed 3
wait_until 90 rows_are 0 || fail "the page did not replace the list"
expect_rows_after_read 4 3 30

stop_program
echo "PASS"
