#!/usr/bin/env bash
# Resident memory, threads and open files of the real program over a long run, as a wall display
# runs: the monitor shown on a private Xvfb with icewm, real pages every 15 s, a ride pass every
# minute, the feed rewritten every 10 s (its rides change) and the pages touched every minute, so
# that they are read and their pictures decoded again.
#
# Usage: bench/memory_over_time.sh BUILD_DIR [MINUTES]   (MINUTES defaults to 120)
#
# Prints one line a minute: "minute resident_kB threads open_files", then the growth of resident
# memory after the first 10 minutes (least-squares slope, kB an hour) and the spread of threads
# and open files. E2E_KEEP=1 keeps the run's folder.
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [MINUTES]" >&2
  exit 2
}
build=$(cd "$1" && pwd)
minutes=${2:-120}
data=$(cd "$(dirname "$0")/../tests/data" && pwd)
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/src/KorvelTV.bin"

start_display
make_program_folder
add_monitor_settings_and_feed
xml=$E2E_FOLDER/KorvelTV/XML
cp "$data/rtf/libreoffice-ad_basic.rtf" "$xml/TV_KORVEL_PUB_1.RTF"
cp "$data/rtf/abiword-ad_basic.rtf" "$xml/TV_KORVEL_PUB_2.RTF"
cp "$data/rtf/handmade-wordpad_style.rtf" "$xml/TV_KORVEL_PUB_3.RTF"
feed=$(cat "$data/e2e/TV_KORVEL.XML")

start_program
wait_until 15 visible_window '^TVMonitor$' || fail "monitor not shown with AutoBrello on"

status_kb() { awk -v key="$2:" '$1 == key {print $2}' /proc/"$1"/status; }
sample() {
  echo "$1 $(status_kb "$E2E_APP_PID" VmRSS) $(ls /proc/"$E2E_APP_PID"/task | wc -l)" \
    "$(ls /proc/"$E2E_APP_PID"/fd | wc -l)"
}

samples=$E2E_DIR/samples
: >"$samples"
begin=$(now_ms)
for ((minute = 0; minute <= minutes; minute++)); do
  sample "$minute" | tee -a "$samples"
  ((minute == minutes)) && break
  for tick in 1 2 3 4 5 6; do
    # A new version of the feed: the same rides, the ride numbers moved on.
    printf '%s\n' "$feed" | sed "s|<Ritnummer>\([0-9]*\)<|<Ritnummer>\1$((minute % 10))$tick<|" \
      >"$xml/TV_KORVEL.XML.new"
    mv "$xml/TV_KORVEL.XML.new" "$xml/TV_KORVEL.XML"
    ((tick == 6)) && touch "$xml"/TV_KORVEL_PUB_*.RTF
    kill -0 "$E2E_APP_PID" || fail "the program ended"
    next=$((begin + (minute * 6 + tick) * 10000))
    wait_ms=$((next - $(now_ms)))
    ((wait_ms > 0)) && sleep "$(awk -v ms="$wait_ms" 'BEGIN {print ms / 1000}')"
  done
done
stop_program

awk 'NR == 1 {tmin = tmax = $3; fmin = fmax = $4}
  {if ($3 < tmin) tmin = $3; if ($3 > tmax) tmax = $3; if ($4 < fmin) fmin = $4; if ($4 > fmax) fmax = $4}
  $1 >= 10 {n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2}
  END {
    if (n >= 2 && n * sxx - sx * sx > 0) {
      slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
      printf "resident memory after minute 10: %+.0f kB an hour (target at most +1024)\n", slope * 60
    }
    printf "threads %d to %d, open files %d to %d\n", tmin, tmax, fmin, fmax
  }' "$samples"
