#!/usr/bin/env bash
# One copy per program folder: a second start ends at once with status 0, writing nothing, and
# brings the running copy's main window back (or its monitor, when that is shown). After a kill -9
# of the running copy the next start runs: it takes over the lock file of a process that is gone
# and replaces the stale socket.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

# A second start in the same folder, in the foreground: its status and how long it took.
second_start() {
  local started status=0
  started=$(now_ms)
  (cd / && LANG=nl_NL.UTF-8 LC_ALL='' timeout 30 "$E2E_FOLDER/KorvelTV.bin" >>"$E2E_DIR/second.log" 2>&1) ||
    status=$?
  echo "second start ended with status $status after $(($(now_ms) - started)) ms"
  ((status == 0)) || fail "second start ended with status $status: $(cat "$E2E_DIR/second.log")"
}
hidden() { ! visible_window "$1"; }

start_display
make_program_folder
start_program
wait_until 15 visible_window "$main_title" || fail "main window not shown"
main=$(the_visible_window "$main_title") || fail "not exactly one main window"

xdotool windowminimize "$main"
wait_until 10 hidden "$main_title" || fail "main window not minimised"
second_start
wait_until 10 visible_window "$main_title" || fail "main window not brought back by the second start"
the_visible_window "$main_title" >/dev/null || fail "more than one main window"
kill -0 "$E2E_APP_PID" || fail "the first copy ended"
# Settings are written only when a copy ends normally: the second one wrote none.
for file in KorvelTV.xml KorvelTVTitels.xml; do
  [ ! -e "$E2E_FOLDER/$file" ] || fail "$file written by the second start"
done
[ -e "$E2E_FOLDER/KorvelTV.lock" ] || fail "no lock file in the program folder"

# A copy killed outright leaves its lock file and socket behind; neither stops the next start.
kill -KILL "$E2E_APP_PID"
wait "$E2E_APP_PID" 2>/dev/null || true
E2E_APP_PID=
add_monitor_settings_and_feed
start_program
wait_until 15 visible_window "$monitor_title" || fail "no new start after kill -9 (monitor not shown)"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
wait_until 5 hidden "$main_title" || fail "main window still shown beside the monitor"

# With the monitor shown, a second start brings the monitor back, not the main window.
xdotool windowminimize "$monitor"
wait_until 10 hidden "$monitor_title" || fail "monitor not minimised"
second_start
wait_until 10 visible_window "$monitor_title" || fail "monitor not brought back by the second start"
hidden "$main_title" || fail "main window shown instead of the monitor"

stop_program
cmp "$E2E_FOLDER/KorvelTV.xml" "$data/KorvelTV.autobrello.xml" || fail "KorvelTV.xml changed"
echo "PASS"
