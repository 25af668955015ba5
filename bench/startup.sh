#!/usr/bin/env bash
# Start-up time of the real program: from its start to its main window being shown under icewm on
# a private Xvfb, each run in a fresh program folder with no settings files. One untimed run first
# warms the page cache and the font cache.
#
# Usage: bench/startup.sh BUILD_DIR [RUNS]   (RUNS defaults to 10)
#
# How the moment of showing is found: `xprop -root -spy _NET_CLIENT_LIST` prints every change of
# the window manager's list of managed windows as it happens; the first new window whose title is
# the main window's caption ends the run. icewm puts a window in that list when it maps it, so the
# moment is taken from an event, not from a poll: the granularity is the time to read one line
# (about a millisecond). A search with `xdotool search --onlyvisible` then confirms the window is
# viewable. For comparison the script also reports how long one such search takes, which would be
# the granularity of polling with it.
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
}
build=$(cd "$1" && pwd)
runs=${2:-10}
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/src/KorvelTV.bin"

main_title='^Korvel® Brello - v'
E2E_SPY_PID=

# Microseconds from bash's own clock: no process is started to read it.
now_us() { echo $((${EPOCHREALTIME/./})); }

stop_spy() {
  if [ -n "$E2E_SPY_PID" ]; then
    kill "$E2E_SPY_PID" 2>/dev/null || true
    wait "$E2E_SPY_PID" 2>/dev/null || true
    E2E_SPY_PID=
  fi
}
trap 'stop_spy; e2e_cleanup' EXIT

# One run: sets run_ms to the milliseconds from the start to the main window being shown.
# (No subshell around it: the program must stay this shell's child, for the clean-up.)
timed_start() {
  rm -rf "$E2E_DIR/program"
  make_program_folder
  local spy line before start shown='' id deadline
  exec {spy}< <(exec xprop -root -spy _NET_CLIENT_LIST)
  E2E_SPY_PID=$!
  read -r -t 10 -u "$spy" before || fail "no client list from icewm"
  start=$(now_us)
  start_program
  deadline=$((start + 15000000))
  while [ -z "$shown" ]; do
    read -r -t 15 -u "$spy" line || fail "main window not shown within 15 s"
    local at
    at=$(now_us)
    while read -r id; do
      grep -q -w "$id" <<<"$before" && continue
      xdotool getwindowname "$id" 2>/dev/null | grep -q "$main_title" && shown=$at
    done < <(grep -o '0x[0-9a-f]*' <<<"$line")
    before=$line
    (($(now_us) < deadline)) || fail "main window not shown within 15 s"
  done
  stop_spy
  exec {spy}<&-
  run_ms=$(((shown - start) / 1000))
  wait_until 5 visible_window "$main_title" || fail "main window in the client list but not viewable"
  stop_program
}

start_display
timed_start

times=()
for ((run = 1; run <= runs; run++)); do
  timed_start
  echo "run $run: $run_ms ms"
  times+=("$run_ms")
done

# What one search costs, on the idle display: the granularity polling with it would have.
start=$(now_us)
for ((i = 0; i < 20; i++)); do xdotool search --onlyvisible --name "$main_title" >/dev/null 2>&1 || true; done
search_ms=$((($(now_us) - start) / 20000))

mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
if ((runs % 2)); then
  median=${sorted[runs / 2]}
else
  median=$(((sorted[runs / 2 - 1] + sorted[runs / 2]) / 2))
fi
echo "start to main window shown, $runs runs: median $median ms, max ${sorted[runs - 1]} ms," \
  "min ${sorted[0]} ms"
echo "granularity: event-driven (about 1 ms); one xdotool search takes $search_ms ms here"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
