#!/usr/bin/env bash
# The monitor shown by AutoBrello: no button in the task bar and no place in the window switcher,
# yet full screen over the work area and holding the keyboard; and while the clock ticks, Qt's
# X event thread is not woken for every frame the clock sends.
source "$(dirname "$0")/lib.sh"

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

# Task buttons icewm shows: the viewable children of its "TaskPane" window.
task_buttons() {
  local pane child count=0
  pane=$(xwininfo -root -tree | awk '/"TaskPane"/ {print $1; exit}')
  [ -n "$pane" ] || return 1
  for child in $(xwininfo -tree -id "$pane" | awk '/^ +0x[0-9a-f]+ / {print $1}'); do
    xwininfo -id "$child" 2>/dev/null | grep -q 'Map State: IsViewable' && count=$((count + 1))
  done
  echo "$count"
}
no_task_button() { [ "$(task_buttons)" = 0 ]; }
main_hidden() { ! visible_window "$main_title"; }

# Context switches of the program's threads of one name (the main thread carries the program's).
thread_switches() {
  local task total=0
  for task in /proc/"$E2E_APP_PID"/task/*; do
    grep -q "^Name:[[:space:]]*$1\$" "$task/status" 2>/dev/null || continue
    total=$((total + $(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}' \
      "$task/status")))
  done
  echo "$total"
}

start_display
make_program_folder
add_monitor_settings_and_feed
start_program
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
wait_until 5 main_hidden || fail "main window still shown beside the monitor"

state=$(xprop -id "$monitor" _NET_WM_STATE)
echo "$state"
grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state" || fail "monitor not kept out of the task bar"
grep -q '_NET_WM_STATE_SKIP_PAGER' <<<"$state" || fail "monitor not kept out of the switcher"
wait_until 5 no_task_button || fail "icewm shows $(task_buttons) task button(s) for the monitor"

read -r area_x area_y area_width area_height <<<"$(work_area)"
read -r x y width height <<<"$(window_geometry "$monitor")"
((x == area_x && y == area_y && width == area_width && height == area_height)) ||
  fail "monitor at ${x},${y} ${width}x${height} does not cover the work area"
monitor_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q -i "$(printf '0x%x' "$monitor")"; }
wait_until 5 monitor_active || fail "the monitor does not hold the keyboard"

# Past the first ride pass (5 s after start) the list is current and only the clock changes.
if have_xwd; then
  rides_shown() { take_shot "$monitor" && [ "$(pixel_at 240 50)" = 00ff00 ]; }
  wait_until 20 rides_shown || fail "grid with the rides not shown"
fi
main_before=$(thread_switches KorvelTV.bin)
reader_before=$(thread_switches QXcbEventQueue)
clock_ticked() { (($(thread_switches KorvelTV.bin) - main_before >= 8)); }
wait_until 30 clock_ticked || fail "the program's main thread did not wake for the clock"
reader=$(($(thread_switches QXcbEventQueue) - reader_before))
echo "X event thread woke $reader times while the main thread woke $(($(thread_switches KorvelTV.bin) - main_before)) times"
((reader <= 3)) || fail "the X event thread wakes with the clock's frames ($reader times)"

stop_program
echo "PASS"
