#!/usr/bin/env bash
# A notification area that comes up after the program (a panel that is ready only after the
# program at log-in) gets the icon without a restart and without a box. Without any notification
# area, closing the monitor shown by AutoBrello brings the main window back, not minimised, and
# no box lies behind the monitor meanwhile.
source "$(dirname "$0")/lib.sh"

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'
box_title='^Korvel® (informatie|waarschuwing|fout|bevestiging)$'

no_box() { ! visible_window "$box_title"; }
main_hidden() { ! visible_window "$main_title"; }
monitor_hidden() { ! visible_window "$monitor_title"; }

# Window ids (as decimal numbers) from bottom to top, as the window manager stacks them.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*#//' | tr ',' '\n' |
    while read -r id; do [ -n "$id" ] && echo $((id)); done
}
# Fails when a box of the program's lies below the monitor.
no_box_below() {
  local monitor=$1 box seen_monitor=0 id
  for id in $(stacking); do
    ((id == monitor)) && seen_monitor=1
    for box in $(visible_window "$box_title" || true); do
      ((id == box && seen_monitor == 0)) && return 1
    done
  done
  return 0
}

# --- A notification area that comes later.
start_bare_display
make_program_folder
start_program
wait_until 15 visible_window "$main_title" || fail "main window not shown"
start_window_manager
wait_until 15 tray_has_icon || fail "the icon did not dock in the notification area that came later"
kill -0 "$E2E_APP_PID" || fail "the program ended"
no_box || fail "a box was shown although a notification area came"
stop_program
stop_display

# --- The monitor shown at start, the notification area later (a window manager whose panel comes
# up after the program): the main window, minimised while there was nothing else to come back
# from, is hidden once the icon is there (no task-bar button), as when the area was there first.
rm -rf "$E2E_FOLDER"
make_program_folder
add_monitor_settings_and_feed
start_bare_display
start_window_manager notray
start_program
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
# Every window of that title, mapped or not, and its ICCCM state (1 normal, 3 iconic; none or
# 0 when withdrawn).
main_states() {
  local id
  for id in $(find_windows --name "$main_title"); do
    xprop -id "$id" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'
  done
}
main_iconic() { main_states | grep -qx Iconic; }
wait_until 10 main_iconic || fail "main window not minimised beside the monitor: $(main_states)"
# The panel comes: icewm with its task bar and notification area takes over from the bare one.
kill -TERM "$E2E_ICEWM_PID"
wait "$E2E_ICEWM_PID" 2>/dev/null || true
start_window_manager
wait_until 15 tray_has_icon || fail "the icon did not dock in the notification area that came later"
main_withdrawn() { ! main_states | grep -qxE 'Iconic|Normal'; }
wait_until 10 main_withdrawn || fail "main window still $(main_states) with the icon there"
stop_program
stop_display

# --- No notification area at all, the monitor shown at start.
rm -rf "$E2E_FOLDER"
make_program_folder
add_monitor_settings_and_feed
start_bare_display
start_window_manager notray
tray_exists && fail "icewm has a notification area after all"
start_program
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
wait_until 5 main_hidden || fail "main window still shown beside the monitor"
no_box_below "$monitor" || fail "a box lies below the monitor"

# Closed by a double click on its bottom bar.
read -r x y width height <<<"$(window_geometry "$monitor")"
xdotool mousemove $((x + 5)) $((y + height - 5)) click --repeat 2 --delay 80 1
wait_until 10 monitor_hidden || fail "monitor not closed by a double click"
wait_until 10 visible_window "$main_title" || fail "the main window did not come back"
main=$(the_visible_window "$main_title") || fail "not exactly one main window"
main_normal() { ! xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
wait_until 5 main_normal || fail "the main window stays minimised"
main_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q -i "$(printf '0x%x' "$main")"; }
wait_until 5 main_active || fail "the main window does not hold the keyboard"
stop_program
echo "PASS"
