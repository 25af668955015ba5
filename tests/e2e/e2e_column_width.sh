#!/usr/bin/env bash
# A column widened by dragging its heading border survives a restart: the monitor was shown and
# never closed, so its layout is saved at the end, restored when it is shown at the next start and
# saved again at that end.
source "$(dirname "$0")/lib.sh"

monitor_title='^TVMonitor$'
layout_file=

# Width of the first column item in the layout file.
first_column_width() {
  awk '/^      <Item0>\r$/ {inside = 1}
       inside && /^        <Width>-?[0-9]+<\/Width>\r$/ {gsub(/[^-0-9]/, ""); print; exit}
       /^      <\/Item0>\r$/ {inside = 0}' "$layout_file"
}

# Seven column items directly under DBGrid1_Columns, then their count.
check_column_items() {
  local items
  items=$(grep -c $'^      <Item[0-9][0-9]*>\r$' "$layout_file") || true
  ((items == 7)) || fail "layout file holds $items column items, not 7"
  grep -q $'^      <Count>7</Count>\r$' "$layout_file" || fail "layout file has no <Count>7</Count>"
}

run_until_monitor_shown() {
  start_program
  wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
  monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
}

# Heading border: the dark line a section's right edge draws, on the header row above the
# captions. The face colour is taken inside the first heading, left of any border we look for.
face_colour() { pixel_at 60 4; }
border_at() {
  take_shot "$monitor" || return 1
  local face x
  face=$(face_colour)
  for x in $(($1 - 2)) $(($1 - 1)) "$1"; do
    [ "$(pixel_at "$x" 4)" != "$face" ] && return 0
  done
  return 1
}
# The first ride pass (5 s after start) hides the grid and shows it again with the rides; the
# next comes a minute later. Dragging in between keeps the grid from changing under the mouse.
rides_shown() { take_shot "$monitor" && [ "$(pixel_at 240 50)" = 00ff00 ]; }

start_display
make_program_folder
layout_file=$E2E_FOLDER/KorvelTVTitels.xml
add_monitor_settings_and_feed

# First run: the heading row is at the top of the monitor and the first column is 111 pixels wide,
# so the border between the first two headings is at x = 111. Each step of the drag waits until
# the program has drawn its effect, so a slow program (a sanitizer build) gets the same drag.
run_until_monitor_shown
wait_until 20 rides_shown || fail "grid with the rides not shown"
wait_until 10 border_at 111 || fail "no heading border at x = 111"
xdotool mousemove --window "$monitor" 111 12 mousedown 1 mousemove --window "$monitor" 140 12
wait_until 10 border_at 140 || fail "the heading border does not follow the mouse to x = 140"
xdotool mousemove --window "$monitor" 200 12
wait_until 10 border_at 200 || fail "the heading border does not follow the mouse to x = 200"
xdotool mouseup 1
stop_program
[ -f "$layout_file" ] || fail "KorvelTVTitels.xml not written"
check_column_items
width=$(first_column_width)
echo "first column width after the drag: $width"
[ -n "$width" ] || fail "no width for the first column"
((width != 111)) || fail "the drag did not change the first column's width"
((width >= 198 && width <= 202)) || fail "first column $width wide after a drag to x = 200"

# Second run: the stored width is restored when the monitor shows, and saved again at the end.
run_until_monitor_shown
stop_program
check_column_items
restored=$(first_column_width)
((restored == width)) || fail "first column $restored wide after a restart, not $width"
echo "PASS"
