#!/usr/bin/env bash
# The monitor on a Wayland session: weston's headless back end with its desktop shell, whose panel
# takes the top of the output as GNOME's does. The monitor shown by AutoBrello must be a full-screen
# window: it covers the whole output, panel included, and its bar with the clock stands whole at
# the bottom. Checked on weston's own screenshot of the output. Exits 77 (skipped) without weston
# or without Qt's Wayland platform plugin.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v weston >/dev/null || ! command -v weston-screenshooter >/dev/null; then
  echo "SKIP: weston is not installed"
  exit 77
fi

width=1920
height=1080
bar=41 # the monitor's bottom bar at full HD
# Colours the monitor never shows: whatever of the desktop is left uncovered stands out.
background=ff00ff
panel=00ffff

E2E_WESTON_PID=
stop_weston() {
  if [ -n "$E2E_WESTON_PID" ]; then
    kill -TERM "$E2E_WESTON_PID" 2>/dev/null || true
    wait "$E2E_WESTON_PID" 2>/dev/null || true
  fi
}
# The program goes first (lib.sh's clean-up), then the compositor it runs on.
trap 'e2e_cleanup; stop_weston' EXIT

private_home
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_SOCKET
cat >"$E2E_DIR/weston.ini" <<EOF
[core]
idle-time=0

[shell]
background-image=
background-color=0xff$background
panel-color=0xff$panel
panel-position=top
locking=false
animation=none
EOF
# --debug offers the screenshot protocol to every client, the screenshooter among them.
socket=korvel-e2e-$$
weston --backend=headless-backend.so --use-pixman --width=$width --height=$height \
  --socket="$socket" --debug --config="$E2E_DIR/weston.ini" --log="$E2E_DIR/weston.log" \
  >/dev/null 2>&1 &
E2E_WESTON_PID=$!
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
# The program draws its windows into shared memory, yet Qt starts Mesa's EGL for windows that
# might draw with OpenGL, and Mesa unloads its software driver at the end. Under the sanitizer
# (scripts/test sets ASAN_OPTIONS there) a block that driver still held is then a leak whose owner
# LeakSanitizer can no longer name: the sanitizer run leaves EGL out ("none" is no integration).
if [ -n "${ASAN_OPTIONS:-}" ]; then export QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none; fi
socket_or_gone() { [ -S "$XDG_RUNTIME_DIR/$socket" ] || ! kill -0 "$E2E_WESTON_PID" 2>/dev/null; }
wait_until 20 socket_or_gone || fail "weston did not come up"
kill -0 "$E2E_WESTON_PID" 2>/dev/null || { cat "$E2E_DIR/weston.log" >&2; fail "weston ended at start"; }

# A screenshot of the whole output in $E2E_DIR/output.png.
mkdir -p "$E2E_DIR/shots"
shoot_output() {
  rm -f "$E2E_DIR"/shots/*.png
  (cd "$E2E_DIR/shots" && timeout 20 weston-screenshooter) >/dev/null 2>&1 || return 1
  local shot
  shot=$(ls "$E2E_DIR"/shots/*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] && mv "$shot" "$E2E_DIR/output.png"
}
probe() { python3 "$here/png_probe.py" "$E2E_DIR/output.png" "$@"; }
# The desktop shell draws its panel a moment after the compositor is up.
panel_shown() { shoot_output && [ "$(probe count $panel 0 0 $width 8)" -gt 0 ]; }
wait_until 20 panel_shown || fail "no screenshot of weston's output with the panel to cover"

make_program_folder
add_monitor_settings_and_feed
start_program
# Past the first ride pass (5 s after start) the list shows its lime expected times.
rides_shown() { shoot_output && [ "$(probe count 00ff00)" -gt 100 ]; }
program_gone() { ! kill -0 "$E2E_APP_PID" 2>/dev/null; }
rides_or_gone() { program_gone || rides_shown; }
wait_until 30 rides_or_gone || fail "the ride list did not appear on the output"
if program_gone; then
  if grep -q 'Could not find the Qt platform plugin "wayland' "$E2E_DIR/program.log"; then
    echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed"
    E2E_APP_PID=
    exit 77
  fi
  fail "the program ended on the Wayland session"
fi

read -r shot_width shot_height <<<"$(probe size)"
((shot_width == width && shot_height == height)) || fail "output shot is ${shot_width}x${shot_height}"
uncovered=$(probe count "$background,$panel")
((uncovered == 0)) || fail "$uncovered pixels of the desktop (panel or background) are not covered"

# The bar: the clock in white at the left, "Korvel Brello" in silver at the right, both whole within
# the bottom rows of the output and clear of its edge.
bar_top=$((height - bar))
check_text_in_bar() {
  local name=$1 colour=$2 x=$3 w=$4 left top right bottom
  read -r left top right bottom <<<"$(probe bbox "$colour" "$x" $((bar_top - 20)) "$w" $((bar + 20)))"
  [ "$left" != none ] || fail "no $name in the bar"
  echo "$name at x $left-$right, y $top-$bottom"
  ((top > bar_top && bottom < height - 2)) || fail "the $name (y $top-$bottom) is not whole in the bar"
}
check_text_in_bar clock ffffff 0 600
check_text_in_bar label c0c0c0 $((width - 600)) 600

stop_program
echo "PASS"
