#!/usr/bin/env bash
# Wake-ups of the real program with the monitor shown and the ride list current, side by side with
# `xclock -update 1` (a clock that changes once a second, the floor for a seconds clock) on the
# same private Xvfb with icewm. A wake-up is a context switch of any of the process's threads:
# voluntary (a sleep ending) and involuntary ones, summed over /proc/PID/task/*/status at the start
# and the end of the measured span. The involuntary ones are mostly preemptions at the write that
# hands a changed clock to the X server: the server, woken on the writer's processor, takes it over
# before the writer gets back to sleep; how often depends on what else the machine runs.
#
# Usage: bench/wakeups_vs_xclock.sh BUILD_DIR [SECONDS] [changing]   (SECONDS defaults to 300)
#
# With "changing" the feed is written anew half-way between two ride passes, its first ride's
# number changed, so every pass shows a changed list; without it the feed stays as it is, as
# between two changes of the office's rides.
#
# The feed holds 20 rides. The span starts after the first ride pass (5 s after the start), so
# 300 s hold five whole minutes with a ride pass each; 40 s measure the clock alone. The threads
# are listed every second: a thread started and ended within the span (whose switches would be
# lost with it) is reported.
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
}
build=$(cd "$1" && pwd)
seconds=${2:-300}
changing=${3:-}
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/src/KorvelTV.bin"

XCLOCK_PID=
FEED_WRITER_PID=
stop_feed_writer() {
  if [ -n "$FEED_WRITER_PID" ]; then
    kill "$FEED_WRITER_PID" 2>/dev/null || true
    wait "$FEED_WRITER_PID" 2>/dev/null || true
    FEED_WRITER_PID=
  fi
}
stop_xclock() {
  if [ -n "$XCLOCK_PID" ]; then
    kill "$XCLOCK_PID" 2>/dev/null || true
    wait "$XCLOCK_PID" 2>/dev/null || true
    XCLOCK_PID=
  fi
}
trap 'stop_feed_writer; stop_xclock; e2e_cleanup' EXIT

# "tid name voluntary involuntary" for each thread of a process.
per_thread() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^Name:/ {name = $2} /^voluntary_ctxt_switches:/ {v = $2}
      /^nonvoluntary_ctxt_switches:/ {n = $2} END {print tid, name, v + 0, n + 0}' \
      "$task/status" 2>/dev/null || true
  done
}
# CPU time of a process so far, in clock ticks (user + system).
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
# Switches between two listings, per thread: a thread that ended in between is left out (its
# last counts are gone with it), one that started counts from zero.
deltas() {
  awk 'NR == FNR {v[$1] = $3; n[$1] = $4; next} {print $1, $2, $3 - v[$1], $4 - n[$1]}' \
    <(echo "$1") <(echo "$2")
}

# A feed of 20 rides: the three of the end-to-end feed, with other numbers, over and over.
twenty_rides() {
  local feed=$1
  awk 'BEGIN {n = 0}
    /<RitInformatie>/ {ride = 1; block = ""}
    ride {block = block $0 "\n"}
    /<\/RitInformatie>/ {ride = 0; rides[n++] = block; next}
    !ride && /<\/KorvelInfoBlok>/ {
      for (i = 0; i < 20; i++) {
        b = rides[i % n]; sub(/<Ritnummer>[0-9]*</, "<Ritnummer>" (2001 + i) "<", b); printf "%s", b
      }
    }
    !ride {print}' "$feed"
}

start_display
make_program_folder
add_monitor_settings_and_feed
feed_file=$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML
twenty_rides "$feed_file" >"$E2E_DIR/feed20.xml"
mv "$E2E_DIR/feed20.xml" "$feed_file"
[ "$(grep -c '<Ritnummer>' "$feed_file")" = 20 ] || fail "the bench feed does not hold 20 rides"

started=$(now_ms)
start_program
wait_until 15 visible_window '^TVMonitor$' || fail "monitor not shown with AutoBrello on"
xclock -update 1 -geometry 200x200+10+10 >"$E2E_DIR/xclock.log" 2>&1 &
XCLOCK_PID=$!
wait_until 10 visible_window '^xclock$' || fail "xclock not shown"
# Past the first ride pass, with a margin for a slow start.
settle=$((started + 8000 - $(now_ms)))
((settle > 0)) && sleep "$(awk -v ms="$settle" 'BEGIN {print ms / 1000}')"

program_before=$(per_thread "$E2E_APP_PID")
xclock_before=$(per_thread "$XCLOCK_PID")
program_cpu=$(cpu_ticks "$E2E_APP_PID")
xclock_cpu=$(cpu_ticks "$XCLOCK_PID")
begin=$(now_ms)
if [ "$changing" = changing ]; then
  # The passes come 5 s after the start and every minute after: the span begins 8 s after the
  # start, so 22 s later is half-way between two passes.
  (
    sleep 22
    for ((minute = 1; ; minute++)); do
      sed "0,/<Ritnummer>[0-9]*</s//<Ritnummer>$((5000 + minute))</" "$feed_file" >"$feed_file.new"
      mv "$feed_file.new" "$feed_file"
      sleep 60
    done
  ) &
  FEED_WRITER_PID=$!
fi
# Every thread id seen during the span, listed once a second.
(
  end=$((begin + seconds * 1000))
  while (($(now_ms) < end)); do
    ls /proc/"$E2E_APP_PID"/task 2>/dev/null
    sleep 1
  done
) | sort -u >"$E2E_DIR/threads_seen"
program_after=$(per_thread "$E2E_APP_PID")
xclock_after=$(per_thread "$XCLOCK_PID")
program_cpu=$(($(cpu_ticks "$E2E_APP_PID") - program_cpu))
xclock_cpu=$(($(cpu_ticks "$XCLOCK_PID") - xclock_cpu))
span=$(($(now_ms) - begin))

stop_feed_writer
stop_xclock
stop_program
started_between=$(comm -13 <(echo "$program_before" | cut -d' ' -f1 | sort -u) "$E2E_DIR/threads_seen" |
  wc -l)
ended_between=$(comm -23 <(echo "$program_before" | cut -d' ' -f1 | sort -u) \
  <(echo "$program_after" | cut -d' ' -f1 | sort -u) | wc -l)
echo "KorvelTV threads started during the span: $started_between, ended: $ended_between"
{
  deltas "$program_before" "$program_after" | sed 's/^/p /'
  deltas "$xclock_before" "$xclock_after" | sed 's/^/x /'
} | awk -v ms="$span" -v pc="$program_cpu" -v xc="$xclock_cpu" -v hz="$(getconf CLK_TCK)" '
  {v[$1] += $4; n[$1] += $5; threads[$1]++}
  $1 == "p" {lines = lines sprintf("  %-16s %4d voluntary, %4d involuntary\n", $3, $4, $5)}
  END {
    printf "span %.1f s\n", ms / 1000
    printf "KorvelTV: %.2f switches/s over %d threads (voluntary %.2f/s)\n",
      (v["p"] + n["p"]) * 1000 / ms, threads["p"], v["p"] * 1000 / ms
    printf "xclock -update 1: %.2f switches/s over %d threads (voluntary %.2f/s)\n",
      (v["x"] + n["x"]) * 1000 / ms, threads["x"], v["x"] * 1000 / ms
    printf "processor time: KorvelTV %.1f ms/s, xclock %.1f ms/s\n", pc * 1000 / hz * 1000 / ms,
      xc * 1000 / hz * 1000 / ms
    if (v["x"] + n["x"] > 0) printf "ratio KorvelTV / xclock: %.2f\n", (v["p"] + n["p"]) / (v["x"] + n["x"])
    if (v["x"] > 0) printf "ratio of voluntary switches alone (sleeps that ended): %.2f\n", v["p"] / v["x"]
    printf "KorvelTV by thread:\n%s", lines
  }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
