#!/usr/bin/env bash
# The work area changes while the monitor shows (a panel that comes up after the program at
# log-in, grows or moves): the monitor follows it, so its bar is never pushed under the panel.
source "$(dirname "$0")/lib.sh"

monitor_title='^TVMonitor$'

start_display
make_program_folder
add_monitor_settings_and_feed
start_program
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"

covers() {
  local area_x area_y area_width area_height x y width height
  read -r area_x area_y area_width area_height <<<"$(work_area)"
  read -r x y width height <<<"$(window_geometry "$monitor")"
  ((x == area_x && y == area_y && width == area_width && height == area_height))
}
wait_until 10 covers || fail "monitor at $(window_geometry "$monitor"), work area $(work_area)"

# A panel of 27 pixels at the top, as Xfce's comes, then one of 60 at the bottom instead. The
# window manager announces the work area on the root window; that is what the program hears.
read -r area_x area_y area_width area_height <<<"$(work_area)"
for area in "$area_x, $((area_y + 27)), $area_width, $((area_height - 27))" \
  "$area_x, $area_y, $area_width, $((area_height - 60))"; do
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$area"
  [ "$(work_area)" = "$(echo "$area" | tr -d ',')" ] || fail "work area not set to $area"
  wait_until 10 covers || fail "monitor at $(window_geometry "$monitor") after the work area became $area"
  echo "work area $area: the monitor covers it"
done
stop_program
