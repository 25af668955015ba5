#!/usr/bin/env bash
# First start in an empty folder: folders made, caption with the version, icon in the notification
# area, and a SIGTERM that writes both settings files exactly as a first run must.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)

start_display
make_program_folder
start_program

wait_until 15 visible_window '^Korvel® Brello - v1\.0\.0\.0$' || fail "main window with its caption not shown"
for folder in KorvelTV KorvelTV/LOGS KorvelTV/XML; do
  [ -d "$E2E_FOLDER/$folder" ] || fail "folder $folder not created"
done
wait_until 10 tray_has_icon || fail "no icon in the notification area"
# The window manager gets the three desktop icon sizes, not the larger ones it would scale down.
icons=$(window_icon_sizes "$(the_visible_window '^Korvel® Brello - v1\.0\.0\.0$')")
[ "$icons" = "16x16 32x32 48x48" ] || fail "window icon sizes: '$icons'"
# The class the menu entry names in StartupWMClass, so a desktop shows "Korvel TV" for the windows.
class=$(xprop -id "$(the_visible_window '^Korvel® Brello - v1\.0\.0\.0$')" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "KorvelTV.bin", "KorvelTV"' ] || fail "window class: $class"
# libcurl is linked, so a machine without it refuses the program at its start and not at the first
# update check.
grep -q '/libcurl' /proc/"$E2E_APP_PID"/maps || fail "libcurl not loaded at start"
# The start-up timer's first tick comes a second after the main window shows; without AutoBrello
# it must leave the main window shown and the monitor hidden. Wait well past it.
deadline=$(($(now_ms) + 2500))
while (($(now_ms) < deadline)); do
  visible_window '^TVMonitor$' >/dev/null && fail "the monitor must stay hidden without AutoBrello"
  sleep 0.1
done
visible_window '^Korvel® Brello - v1\.0\.0\.0$' >/dev/null || fail "the main window must stay shown"

stop_program
cmp "$E2E_FOLDER/KorvelTV.xml" "$data/KorvelTV.first-run.xml" || fail "KorvelTV.xml differs"
cmp "$E2E_FOLDER/KorvelTVTitels.xml" "$data/KorvelTVTitels.never-shown.xml" ||
  fail "KorvelTVTitels.xml differs"
echo "PASS"
