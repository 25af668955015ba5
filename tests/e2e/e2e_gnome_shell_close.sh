#!/usr/bin/env bash
# GNOME Shell on X11, which has no notification area: the list shown from "TV Monitor" in the
# settings window's menu bar and closed by a double click on its bottom bar (and, a second time,
# on the bare screen) brings the settings window back, viewable and active, never leaving the TV
# on the empty desktop.
#
# GNOME Shell is not among the test packages (it is large); where it is not installed this run is
# skipped and says so. Install it with `apt-get install --no-install-recommends gnome-shell` to
# run it.
source "$(dirname "$0")/lib.sh"

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

if ! command -v gnome-shell >/dev/null; then
  echo "gnome-shell is not installed: this run did not take place (skipped)"
  exit 77
fi
start_gnome_shell
make_program_folder
start_program
wait_until 30 visible_window "$main_title" || fail "main window not shown"
main=$(the_visible_window "$main_title") || fail "not exactly one main window"

map_state() { xwininfo -id "$1" | sed -n 's/^ *Map State: //p'; }
main_viewable() { [ "$(map_state "$main")" = IsViewable ]; }
main_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q -i "$(printf '0x%x' "$main")"; }
monitor_hidden() { ! visible_window "$monitor_title"; }
wait_until 20 main_viewable || fail "the main window is not viewable at start"

# "TV Monitor" stands in the menu bar right of "Bestand", at the window's top left.
show_monitor_from_the_menu_bar() {
  read -r x y _ _ <<<"$(window_geometry "$main")"
  xdotool mousemove $((x + 85)) $((y + 10)) click 1
  wait_until 20 visible_window "$monitor_title" || fail "\"TV Monitor\" did not show the list"
  monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
  read -r mon_x mon_y mon_w mon_h <<<"$(window_geometry "$monitor")"
}

# Where the double click goes: on the bar between its clock and its label, or on the black
# screen above it (no feed, so neither the list nor a page shows).
for place in bar screen; do
  show_monitor_from_the_menu_bar
  if [ "$place" = bar ]; then
    xdotool mousemove $((mon_x + mon_w / 2)) $((mon_y + mon_h - 8))
  else
    xdotool mousemove $((mon_x + mon_w / 2)) $((mon_y + mon_h / 2))
  fi
  xdotool click --repeat 2 --delay 80 1
  wait_until 10 monitor_hidden || fail "a double click on the $place did not close the list"
  wait_until 10 main_viewable || fail "after a double click on the $place the settings window is $(map_state "$main"), the TV shows the bare desktop"
  wait_until 10 main_active || fail "after a double click on the $place the settings window does not hold the keyboard"
  echo "double click on the $place: list closed, settings window back and active"
done
stop_program
echo "PASS"
