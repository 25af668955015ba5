#!/usr/bin/env bash
# Main-menu "TV Monitor" shows the monitor modally; the tray icon keeps working meanwhile: a double
# click brings the main window back, and "Afsluiten" from its menu ends the program, which writes
# its settings.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

tray_icon() {
  local tray
  tray=$(xwininfo -root -tree | awk '/"SystemTray"/ {print $1; exit}')
  [ -n "$tray" ] || return 1
  xwininfo -tree -id "$tray" | awk '/^ +0x[0-9a-f]+ / {print $1; exit}'
}
main_hidden() { ! visible_window "$main_title"; }
# A mapped window of the program's that was not there before: its pop-up menu.
windows_before=
menu_shown() {
  local id
  for id in $(find_windows --onlyvisible --pid "$E2E_APP_PID"); do
    grep -q -x "$id" <<<"$windows_before" || return 0
  done
  return 1
}
program_ended() { ! kill -0 "$E2E_APP_PID" 2>/dev/null; }

start_display
make_program_folder
start_program
wait_until 15 visible_window "$main_title" || fail "main window not shown"
main=$(the_visible_window "$main_title") || fail "not exactly one main window"
wait_until 10 tray_has_icon || fail "no icon in the notification area"
icon=$(tray_icon) || fail "no tray icon window"

# "TV Monitor" is the menu bar's second item, right of "Bestand".
xdotool mousemove --window "$main" 85 10 click 1
wait_until 10 visible_window "$monitor_title" || fail "main-menu TV Monitor did not show the monitor"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
wait_until 5 main_hidden || fail "main window not hidden for the monitor"
xprop -id "$monitor" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the monitor is not modal"

# A double click on the icon is "Details".
xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
wait_until 10 visible_window "$main_title" || fail "the tray's double click did nothing while the monitor is modal"
visible_window "$monitor_title" >/dev/null || fail "Details closed the monitor"

# The right button opens the tray menu; its last item is "Afsluiten".
windows_before=$(find_windows --onlyvisible --pid "$E2E_APP_PID")
xdotool mousemove --window "$icon" 4 4 click 3
wait_until 10 menu_shown || fail "the tray menu did not open while the monitor is modal"
xdotool key Up key Return
if ! wait_until 20 program_ended; then
  fail "Afsluiten from the tray did not end the program"
fi
status=0
wait "$E2E_APP_PID" || status=$?
E2E_APP_PID=
((status == 0)) || fail "the program ended with status $status"
cmp "$E2E_FOLDER/KorvelTV.xml" "$data/KorvelTV.first-run.xml" || fail "KorvelTV.xml not written as a first run's"
[ -f "$E2E_FOLDER/KorvelTVTitels.xml" ] || fail "KorvelTVTitels.xml not written"
echo "PASS"
