#!/usr/bin/env bash
# Wake-ups of the real program with the monitor shown and the ride list current, side by side with
# `xclock -update 1` (a clock that changes once a second, the floor for a seconds clock) on the
# same private Xvfb with icewm. A wake-up is a context switch of any of the process's threads:
# voluntary (a sleep ending) and involuntary ones, summed over /proc/PID/task/*/status at the start
# and the end of the measured span.
#
# Usage: bench/wakeups_vs_xclock.sh BUILD_DIR [SECONDS]   (SECONDS defaults to 40)
#
# The span starts after the first ride pass (5 s after the start) and ends before the next one
# (a minute later), so it measures the clock alone; SECONDS above 50 take a ride pass in.
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
}
build=$(cd "$1" && pwd)
seconds=${2:-40}
data=$(cd "$(dirname "$0")/../tests/data/e2e" && pwd)
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/src/KorvelTV.bin"

XCLOCK_PID=
stop_xclock() {
  if [ -n "$XCLOCK_PID" ]; then
    kill "$XCLOCK_PID" 2>/dev/null || true
    wait "$XCLOCK_PID" 2>/dev/null || true
    XCLOCK_PID=
  fi
}
trap 'stop_xclock; e2e_cleanup' EXIT

# Context switches of all threads of a process: voluntary and involuntary, then voluntary alone.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} /^voluntary/ {v += $2}
         END {print n + 0, v + 0}'
}
threads() { ls /proc/"$1"/task | wc -l; }
# "tid name switches" for each thread of a process.
per_thread() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^Name:/ {name = $2} /^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2}
      END {print tid, name, n + 0}' "$task/status" 2>/dev/null || true
  done
}

start_display
make_program_folder
cp "$data/KorvelTV.autobrello.xml" "$E2E_FOLDER/KorvelTV.xml"
mkdir -p "$E2E_FOLDER/KorvelTV/XML"
cp "$data/TV_KORVEL.XML" "$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML"

started=$(now_ms)
start_program
wait_until 15 visible_window '^TVMonitor$' || fail "monitor not shown with AutoBrello on"
xclock -update 1 -geometry 200x200+10+10 >"$E2E_DIR/xclock.log" 2>&1 &
XCLOCK_PID=$!
wait_until 10 visible_window '^xclock$' || fail "xclock not shown"
# Past the first ride pass, with a margin for a slow start.
settle=$((started + 8000 - $(now_ms)))
((settle > 0)) && sleep "$(awk -v ms="$settle" 'BEGIN {print ms / 1000}')"

read -r program_before program_vol_before <<<"$(switches "$E2E_APP_PID")"
threads_before=$(per_thread "$E2E_APP_PID")
read -r xclock_before xclock_vol_before <<<"$(switches "$XCLOCK_PID")"
begin=$(now_ms)
sleep "$seconds"
read -r program_after program_vol_after <<<"$(switches "$E2E_APP_PID")"
threads_after=$(per_thread "$E2E_APP_PID")
read -r xclock_after xclock_vol_after <<<"$(switches "$XCLOCK_PID")"
span=$(($(now_ms) - begin))
program_threads=$(threads "$E2E_APP_PID")
xclock_threads=$(threads "$XCLOCK_PID")

stop_xclock
stop_program
awk -v p=$((program_after - program_before)) -v x=$((xclock_after - xclock_before)) \
  -v pv=$((program_vol_after - program_vol_before)) -v xv=$((xclock_vol_after - xclock_vol_before)) \
  -v ms="$span" -v pt="$program_threads" -v xt="$xclock_threads" 'BEGIN {
    printf "span %.1f s\n", ms / 1000
    printf "KorvelTV: %d switches over %d threads, %.2f/s (voluntary %.2f/s)\n", p, pt, p * 1000 / ms, pv * 1000 / ms
    printf "xclock -update 1: %d switches over %d threads, %.2f/s (voluntary %.2f/s)\n", x, xt, x * 1000 / ms, xv * 1000 / ms
    if (x > 0) printf "ratio KorvelTV / xclock: %.2f\n", p / x
  }'
echo "KorvelTV by thread (switches over the span):"
awk 'NR == FNR {before[$1] = $3; next} {printf "  %-16s %d\n", $2, $3 - before[$1]}' \
  <(echo "$threads_before") <(echo "$threads_after")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
