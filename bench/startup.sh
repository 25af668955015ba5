#!/usr/bin/env bash
# Start-up of the real program beside its yardstick, a bare Qt Widgets window built with the same
# flags (build/.../bench/minimal_window), started in turn on one private Xvfb with icewm and a
# session bus, as on an office's desktop. Each run of the program is in a fresh program folder
# with no settings files. One untimed run of each first warms the page cache and the font cache.
#
# Usage: bench/startup.sh BUILD_DIR [RUNS]   (RUNS defaults to 10, of each)
#
# Per run: the time from the start to the main window being shown, then resident memory (RSS)
# and proportional set size (PSS, shared pages divided among their users) 10 s after the start.
#
# How the moment of showing is found: `xprop -root -spy _NET_CLIENT_LIST` prints every change of
# the window manager's list of managed windows as it happens; the first new window whose title is
# the awaited one ends the run. icewm puts a window in that list when it maps it, so the moment is
# taken from an event, not from a poll (about a millisecond to read one line).
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
}
build=$(cd "$1" && pwd)
runs=${2:-10}
yardstick=$build/bench/minimal_window
[ -x "$yardstick" ] || {
  echo "no $yardstick: build the target minimal_window first" >&2
  exit 2
}
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/src/KorvelTV.bin"

program_title='^Korvel® Brello - v'
yardstick_title='^Minimal Qt window$'
E2E_SPY_PID=
E2E_BUS_PID=

# Microseconds from bash's own clock: no process is started to read it.
now_us() { echo $((${EPOCHREALTIME/./})); }

stop_spy() {
  if [ -n "$E2E_SPY_PID" ]; then
    kill "$E2E_SPY_PID" 2>/dev/null || true
    wait "$E2E_SPY_PID" 2>/dev/null || true
    E2E_SPY_PID=
  fi
}
stop_bus() { [ -z "$E2E_BUS_PID" ] || kill "$E2E_BUS_PID" 2>/dev/null || true; }
trap 'stop_spy; stop_bus; e2e_cleanup' EXIT

start_session_bus() {
  local address
  address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$E2E_DIR/bus.pid")
  E2E_BUS_PID=$(cat "$E2E_DIR/bus.pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
}

start_yardstick() {
  (cd / && LANG=nl_NL.UTF-8 LC_ALL='' exec "$yardstick" >>"$E2E_DIR/yardstick.log" 2>&1) &
  E2E_APP_PID=$!
}

# One run of "program" or "yardstick": sets run_ms (start to shown), run_rss_kb and run_pss_kb.
# (No subshell around it: the process must stay this shell's child, for the clean-up.)
timed_start() {
  local which=$1 title=$2 spy line before start shown='' id deadline at
  rm -rf "$E2E_DIR/program"
  make_program_folder
  exec {spy}< <(exec xprop -root -spy _NET_CLIENT_LIST)
  E2E_SPY_PID=$!
  read -r -t 10 -u "$spy" before || fail "no client list from icewm"
  start=$(now_us)
  if [ "$which" = program ]; then start_program; else start_yardstick; fi
  deadline=$((start + 15000000))
  while [ -z "$shown" ]; do
    read -r -t 15 -u "$spy" line || fail "$which: window not shown within 15 s"
    at=$(now_us)
    while read -r id; do
      grep -q -w "$id" <<<"$before" && continue
      xdotool getwindowname "$id" 2>/dev/null | grep -q "$title" && shown=$at
    done < <(grep -o '0x[0-9a-f]*' <<<"$line")
    before=$line
    (($(now_us) < deadline)) || fail "$which: window not shown within 15 s"
  done
  stop_spy
  exec {spy}<&-
  run_ms=$(((shown - start) / 1000))
  wait_until 5 visible_window "$title" || fail "$which: window listed but not viewable"
  local rest=$((start + 10000000 - $(now_us)))
  ((rest > 0)) && sleep "$(awk -v us="$rest" 'BEGIN {print us / 1e6}')"
  run_rss_kb=$(awk '/^VmRSS:/ {print $2}' /proc/"$E2E_APP_PID"/status)
  run_pss_kb=$(awk '/^Pss:/ {print $2}' /proc/"$E2E_APP_PID"/smaps_rollup)
  if [ "$which" = program ]; then
    stop_program
  else
    # The bare window has no handler for SIGTERM: it ends by the signal itself.
    kill -TERM "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=
  fi
}

median() {
  local sorted
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -n)
  local n=${#sorted[@]}
  if ((n % 2)); then echo "${sorted[n / 2]}"; else echo $(((sorted[n / 2 - 1] + sorted[n / 2]) / 2)); fi
}

start_display
start_session_bus
timed_start program "$program_title"
timed_start yardstick "$yardstick_title"

declare -a p_ms y_ms p_rss y_rss p_pss y_pss
for ((run = 1; run <= runs; run++)); do
  timed_start program "$program_title"
  p_ms+=("$run_ms") p_rss+=("$run_rss_kb") p_pss+=("$run_pss_kb")
  echo "run $run: KorvelTV $run_ms ms, RSS $run_rss_kb kB, PSS $run_pss_kb kB"
  timed_start yardstick "$yardstick_title"
  y_ms+=("$run_ms") y_rss+=("$run_rss_kb") y_pss+=("$run_pss_kb")
  echo "run $run: yardstick $run_ms ms, RSS $run_rss_kb kB, PSS $run_pss_kb kB"
done

report() {
  local what=$1 unit=$2 program yard
  program=$(median "${@:3:runs}")
  yard=$(median "${@:3+runs:runs}")
  printf '%-22s KorvelTV %6d %s, yardstick %6d %s, ratio %.2f\n' "$what (median)" "$program" \
    "$unit" "$yard" "$unit" "$(awk -v p="$program" -v y="$yard" 'BEGIN {print p / y}')"
}
echo "$runs runs each, interleaved:"
report "start to shown" ms "${p_ms[@]}" "${y_ms[@]}"
report "RSS at 10 s" kB "${p_rss[@]}" "${y_rss[@]}"
report "PSS at 10 s" kB "${p_pss[@]}" "${y_pss[@]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
