#!/usr/bin/env bash
# AutoBrello on, a feed with rides: about a second after start the monitor covers the work area and
# the main window hides; after the first ride pass the grid shows the rides with their lateness
# colours; at the end the unchanged settings are written back byte for byte.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

start_display
make_program_folder
add_monitor_settings_and_feed

started=$(now_ms)
start_program
wait_until 15 visible_window "$main_title" || fail "main window not shown"
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor_after=$(($(now_ms) - started))
echo "monitor shown ${monitor_after} ms after the start"
# The start-up timer ticks a second after the main window's show, so the monitor cannot show
# sooner than that after the start (a coarse timer may fire up to 5 % early); the polls only make
# the measured time longer.
((monitor_after >= 950)) || fail "monitor shown after ${monitor_after} ms, before the start-up tick"
((monitor_after <= 6000)) || fail "monitor shown only after ${monitor_after} ms"

monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
read -r area_x area_y area_width area_height <<<"$(work_area)"
read -r x y width height <<<"$(window_geometry "$monitor")"
echo "monitor at ${x},${y} ${width}x${height}; work area ${area_x},${area_y} ${area_width}x${area_height}"
((width == 1920)) || fail "monitor is $width wide, not 1920"
((x == area_x && y == area_y && width == area_width && height == area_height)) ||
  fail "monitor does not cover the work area"

main_hidden() { ! visible_window "$main_title"; }
wait_until 5 main_hidden || fail "main window still shown beside the monitor"

# The first ride pass comes 5 s after start. Down the third column ("Verwacht", at 236 to 389 with
# the first-start widths), left of its centred text, the rows show lime or red in the order the
# feed reader gives them.
if have_xwd; then
  expected=$(LANG=nl_NL.UTF-8 LC_ALL='' "$E2E_FEEDCHECK" "$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML" |
    awk -F'\t' '{print $NF}' | paste -sd' ')
  [ "$expected" = "lime red lime" ] || fail "feed fixture reads as '$expected'"
  lateness_colours() {
    take_shot "$monitor" || return 1
    local y colour name last='' out=''
    for ((y = 0; y < 200; y += 3)); do
      colour=$(pixel_at 240 "$y")
      case $colour in
        00ff00) name=lime ;;
        ff0000) name=red ;;
        *) name= ;;
      esac
      [ -n "$name" ] && [ "$name" != "$last" ] && out="$out${out:+ }$name"
      [ -n "$name" ] && last=$name
    done
    echo "$out"
  }
  grid_shows_rides() { [ "$(lateness_colours)" = "$expected" ]; }
  wait_until 15 grid_shows_rides ||
    fail "grid does not show the rides: lateness colours '$(lateness_colours)', expected '$expected'"
else
  echo "xwd not installed: grid pixels not checked"
fi

visible_window "$monitor_title" >/dev/null || fail "monitor no longer shown"
stop_program
# Nothing was changed, so the settings file is written back as it was read.
cmp "$E2E_FOLDER/KorvelTV.xml" "$data/KorvelTV.autobrello.xml" || fail "KorvelTV.xml changed"
echo "PASS"
