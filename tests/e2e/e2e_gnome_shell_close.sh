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

# Mutter keeps a minimised window mapped: its ICCCM state tells.
main_state() { xprop -id "$main" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }
main_normal() { [ "$(main_state)" = Normal ]; }
main_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q -i "$(printf '0x%x' "$main")"; }
monitor_hidden() { ! visible_window "$monitor_title"; }
wait_until 20 main_normal || fail "the main window is not shown at start"

# Where a window stands on the screen, as "x y width height". xdotool counts the frame's offset
# twice under mutter; the X server's own answer does not.
absolute_geometry() {
  xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2}
    END {print x + 0, y + 0, w + 0, h + 0}'
}

# "TV Monitor" stands in the menu bar right of "Bestand", at the window's top left. GNOME Shell
# may take the first click on a window that it has just shown for itself (its overview closing),
# so the click is made again until the list shows.
click_tv_monitor() {
  read -r x y _ _ <<<"$(absolute_geometry "$main")"
  xdotool mousemove --sync $((x + 85)) $((y + 10)) click 1
  wait_until 3 visible_window "$monitor_title"
}
show_monitor_from_the_menu_bar() {
  wait_until 30 click_tv_monitor || fail "\"TV Monitor\" did not show the list"
  monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
  read -r mon_x mon_y mon_w mon_h <<<"$(absolute_geometry "$monitor")"
}

# Where the double click goes: on the bar between its clock and its label, or on the black
# screen above it (no feed, so neither the list nor a page shows).
for place in bar screen; do
  show_monitor_from_the_menu_bar
  if [ "$place" = bar ]; then
    xdotool mousemove --sync $((mon_x + mon_w / 2)) $((mon_y + mon_h - 8))
  else
    xdotool mousemove --sync $((mon_x + mon_w / 2)) $((mon_y + mon_h / 2))
  fi
  xdotool click --repeat 2 --delay 80 1
  wait_until 10 monitor_hidden || fail "a double click on the $place did not close the list"
  wait_until 10 main_normal || fail "after a double click on the $place the settings window is $(main_state), the TV shows the bare desktop"
  wait_until 10 main_active || fail "after a double click on the $place the settings window does not hold the keyboard"
  echo "double click on the $place: list closed, settings window back and active"
done
stop_program
echo "PASS"
