#!/usr/bin/env bash
# A display that stays on: with a screen-saver timeout of 3 s, the saver comes on over an idle
# desktop; while the monitor is shown it stays off over a spell many times that timeout (as it
# would for hours); once the monitor is closed it comes on again. Over the monitor the mouse
# cursor disappears after 3 s at rest and comes back when the mouse moves.
source "$(dirname "$0")/lib.sh"
probe=$(cd "$(dirname "$0")" && pwd)/x11_probe.py

monitor_title='^TVMonitor$'
timeout_s=3
watch_s=18

# No session bus: the program falls back on the X server's screen-saver reset, which is what the
# X server itself can show.
unset DBUS_SESSION_BUS_ADDRESS
start_display
xset s "$timeout_s" 0
saver_is() { [ "$(python3 "$probe" saver)" = "$1" ]; }
cursor_is() { [ "$(python3 "$probe" cursor)" = "$1" ]; }

# The probe can see a saver that comes on: on the idle desktop it does within a few timeouts.
wait_until 15 saver_is on || fail "the X screen saver never comes on, so this run could prove nothing"
xset s reset

make_program_folder
add_monitor_settings_and_feed
start_program
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one monitor window"
wait_until 5 saver_is off || fail "screen saver still on with the monitor shown"

# Every poll of the spell (6 timeouts) must find the saver off.
polls=$(python3 "$probe" watch "$watch_s") || fail "screen saver came on with the monitor shown: $polls"
echo "screen saver off over ${watch_s} s (${polls} polls) with a ${timeout_s} s timeout"

# The cursor over the monitor: gone after 3 s at rest, back at the next move.
read -r x y width height <<<"$(window_geometry "$monitor")"
xdotool mousemove $((x + width / 2)) $((y + height / 2))
wait_until 3 cursor_is shown || fail "no cursor right after a move over the monitor"
wait_until 10 cursor_is blank || fail "cursor still shown over the resting monitor"
xdotool mousemove_relative 15 10
wait_until 5 cursor_is shown || fail "cursor not back after the mouse moved"

# Closed by a double click on its bottom bar, the monitor no longer holds the saver off.
xdotool mousemove $((x + 5)) $((y + height - 5)) click --repeat 2 --delay 80 1
monitor_hidden() { ! visible_window "$monitor_title"; }
wait_until 10 monitor_hidden || fail "monitor not closed by a double click"
wait_until 15 saver_is on || fail "screen saver held off after the monitor was closed"

stop_program
echo "PASS"
