# Shared pieces of the end-to-end runs: a private X display with a window manager that has a
# notification area, a fresh program folder with the real program in it, and waits with deadlines.
# Sourced by tests/e2e/e2e_*.sh, which get the program's path as $1 and korvel-feedcheck's as $2.
# E2E_KEEP=1 keeps the run's folder (logs, settings files, screenshots) for a look afterwards.
set -euo pipefail

E2E_PROGRAM=$1
export E2E_FEEDCHECK=${2:-}
E2E_DIR=$(mktemp -d /tmp/korvel-e2e.XXXXXX)
E2E_XVFB_PID=
E2E_ICEWM_PID=
E2E_BUS_PIDS=
E2E_APP_PID=

# Only the processes this run started are ended: the program first, then the window manager and
# the X server.
e2e_cleanup() {
  local status=$?
  if [ -n "$E2E_APP_PID" ]; then
    [ "$status" = 0 ] || program_state >&2
    kill -KILL "$E2E_APP_PID" 2>/dev/null || true
    wait "$E2E_APP_PID" 2>/dev/null || true
  fi
  stop_display
  if [ "$status" != 0 ] && [ -s "$E2E_DIR/program.log" ]; then
    echo "--- program output" >&2
    cat "$E2E_DIR/program.log" >&2
  fi
  if [ "${E2E_KEEP:-0}" = 1 ]; then echo "kept $E2E_DIR"; else rm -rf "$E2E_DIR"; fi
}
trap e2e_cleanup EXIT

# After a failure: whether the program still ran, and if so where each of its threads was (a hang
# at start shows no window and prints nothing), or how it ended.
program_state() {
  if kill -0 "$E2E_APP_PID" 2>/dev/null; then
    echo "--- the program (pid $E2E_APP_PID) still runs; its threads:"
    if command -v gdb >/dev/null; then
      timeout 60 gdb -batch -p "$E2E_APP_PID" -ex 'thread apply all bt 30' 2>&1 |
        grep -E '^(Thread|#)' || true
    else
      grep -H . /proc/"$E2E_APP_PID"/task/*/wchan 2>/dev/null || true
    fi
  else
    local ended=0
    wait "$E2E_APP_PID" 2>/dev/null || ended=$?
    if ((ended > 128)); then
      echo "--- the program ended by signal $((ended - 128))"
    else
      echo "--- the program ended with status $ended"
    fi
  fi
}

fail() {
  echo "FAIL: $*" >&2
  # With E2E_KEEP=1 the screen as it was at the failure is kept beside the logs.
  if [ "${E2E_KEEP:-0}" = 1 ] && [ -n "${DISPLAY:-}" ] && command -v xwd >/dev/null; then
    xwd -root -silent >"$E2E_DIR/failure.xwd" 2>/dev/null &&
      python3 "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xwd2png.py" \
        "$E2E_DIR/failure.xwd" "$E2E_DIR/failure.png" --half 2>/dev/null || true
  fi
  exit 1
}

# Milliseconds since some fixed moment; differences are what count.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds or the deadline passes.
wait_until() {
  local seconds=$1
  shift
  local deadline=$(($(now_ms) + seconds * 1000))
  until "$@" >/dev/null 2>&1; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# The X server picks a free display number itself (-displayfd), so runs of other suites on the same
# machine never share a display. -noreset: without it the server resets when its last client (the
# xdpyinfo probe) leaves, and a window manager connecting just then is turned away. Should a pair
# still fail to come up, a new pair is started.
start_display() {
  private_home
  local attempt
  for attempt in 1 2 3; do
    try_start_server && try_start_window_manager && return 0
    echo "note: X display attempt $attempt on $DISPLAY failed, trying again" >&2
    cat "$E2E_DIR/xvfb.log" "$E2E_DIR/icewm.log" >&2 || true
    stop_display
  done
  fail "no X display with icewm's notification area"
}

# An X display with no window manager and so no notification area, as at a log-in whose panel is
# not up yet; start_window_manager brings icewm later.
start_bare_display() {
  private_home
  local attempt
  for attempt in 1 2 3; do
    try_start_server && return 0
    echo "note: X display attempt $attempt on $DISPLAY failed, trying again" >&2
    cat "$E2E_DIR/xvfb.log" >&2 || true
    stop_display
  done
  fail "no X display"
}

# icewm on the display of start_bare_display. With "notray" it shows no task bar and so has no
# notification area, as stock GNOME or a bare window manager.
start_window_manager() {
  if [ "${1:-}" = notray ]; then
    printf 'ShowTaskBar=0\n' >"$E2E_DIR/icewm.preferences"
    icewm -c "$E2E_DIR/icewm.preferences" >"$E2E_DIR/icewm.log" 2>&1 &
    E2E_ICEWM_PID=$!
    wait_until 20 window_manager_or_gone "$E2E_ICEWM_PID" || fail "icewm did not come up"
    kill -0 "$E2E_ICEWM_PID" || fail "icewm ended at start"
    return 0
  fi
  try_start_window_manager || fail "icewm did not come up with its notification area"
}

# GNOME Shell on X11 on a bare display of its own, as the TV PC's default desktop shows it: in a
# session bus of its own, with a private bus standing in for the system bus (without one it ends
# at start), drawn in software. Ended by stop_display with the server.
start_gnome_shell() {
  start_bare_display
  local bus
  for bus in system session; do
    dbus-daemon --session --fork --address="unix:path=$E2E_DIR/$bus.bus" --print-pid=1 \
      >"$E2E_DIR/$bus.bus.pid" || fail "no private $bus bus"
    E2E_BUS_PIDS="$E2E_BUS_PIDS $(cat "$E2E_DIR/$bus.bus.pid")"
  done
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$E2E_DIR/system.bus
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_DIR/session.bus
  LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --x11 --replace >"$E2E_DIR/gnome-shell.log" 2>&1 &
  E2E_ICEWM_PID=$!
  gnome_shell_started() {
    grep -q 'GNOME Shell started' "$E2E_DIR/gnome-shell.log" || ! kill -0 "$E2E_ICEWM_PID" 2>/dev/null
  }
  wait_until 90 gnome_shell_started || fail "GNOME Shell did not start"
  kill -0 "$E2E_ICEWM_PID" 2>/dev/null || fail "GNOME Shell ended at start: $(tail -n 20 "$E2E_DIR/gnome-shell.log")"
  # It starts in its overview; a first window of the program's leaves it.
}

# Private home and runtime folders: no settings of the machine's user leak into the run.
private_home() {
  mkdir -p "$E2E_DIR/home" "$E2E_DIR/runtime"
  chmod 700 "$E2E_DIR/runtime"
  export HOME=$E2E_DIR/home XDG_RUNTIME_DIR=$E2E_DIR/runtime
  unset XDG_DATA_HOME XDG_CONFIG_HOME
}

try_start_server() {
  local number_file=$E2E_DIR/display
  : >"$number_file"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$number_file" >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  wait_until 20 number_or_gone "$number_file" "$E2E_XVFB_PID" || return 1
  grep -q '^[0-9][0-9]*$' "$number_file" || return 1
  DISPLAY=:$(head -n 1 "$number_file")
  export DISPLAY
  wait_until 20 display_or_gone "$E2E_XVFB_PID" || return 1
  xdpyinfo >/dev/null 2>&1 && kill -0 "$E2E_XVFB_PID"
}

try_start_window_manager() {
  icewm >"$E2E_DIR/icewm.log" 2>&1 &
  E2E_ICEWM_PID=$!
  wait_until 20 tray_or_gone "$E2E_ICEWM_PID" || return 1
  wait_until 20 work_area_known || return 1
  # Both still ours and alive: the display answering is the one we started.
  kill -0 "$E2E_XVFB_PID" && kill -0 "$E2E_ICEWM_PID"
}

# Conditions that end a wait early when the process that should bring them about has died.
number_or_gone() { grep -q '^[0-9][0-9]*$' "$1" || ! kill -0 "$2" 2>/dev/null; }
display_or_gone() { xdpyinfo >/dev/null 2>&1 || ! kill -0 "$1" 2>/dev/null; }
tray_or_gone() { tray_exists || ! kill -0 "$1" 2>/dev/null; }
window_manager_or_gone() { window_manager_running || ! kill -0 "$1" 2>/dev/null; }
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

stop_display() {
  local pid
  for pid in $E2E_ICEWM_PID $E2E_XVFB_PID $E2E_BUS_PIDS; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  E2E_ICEWM_PID=
  E2E_XVFB_PID=
  E2E_BUS_PIDS=
}

tray_exists() { xwininfo -root -tree | grep -q '"SystemTray"'; }

# The work area as "x y width height", from the window manager's _NET_WORKAREA (first desktop).
work_area() { xprop -root _NET_WORKAREA | sed -n 's/^.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*$/\1 \2 \3 \4/p'; }
work_area_known() { [ -n "$(work_area)" ]; }

# Number of icons docked in icewm's notification area: the children of its "SystemTray" window
# (one embedder window per icon). xwininfo says "N child:", "N children:" or "0 children.".
tray_icon_count() {
  local tray count
  tray=$(xwininfo -root -tree | awk '/"SystemTray"/ {print $1; exit}')
  [ -n "$tray" ] || { echo 0; return; }
  count=$(xwininfo -children -id "$tray" | awk '$2 ~ /^child(ren)?[:.]$/ {print $1; exit}')
  echo "${count:-0}"
}
tray_has_icon() { (($(tray_icon_count) >= 1)); }

# A fresh program folder holding a copy of the program alone.
make_program_folder() {
  E2E_FOLDER=$E2E_DIR/program
  mkdir -p "$E2E_FOLDER"
  cp "$E2E_PROGRAM" "$E2E_FOLDER/KorvelTV.bin"
}

# Settings that show the monitor at start (AutoBrello), and the test feed, in the program folder.
add_monitor_settings_and_feed() {
  local data
  data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/e2e" && pwd)
  cp "$data/KorvelTV.autobrello.xml" "$E2E_FOLDER/KorvelTV.xml"
  mkdir -p "$E2E_FOLDER/KorvelTV/XML"
  cp "$data/TV_KORVEL.XML" "$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML"
}

# exec, so that $E2E_APP_PID is the program itself and a signal reaches it, not a wrapping shell.
start_program() {
  (cd / && LANG=nl_NL.UTF-8 LC_ALL='' exec "$E2E_FOLDER/KorvelTV.bin" >>"$E2E_DIR/program.log" 2>&1) &
  E2E_APP_PID=$!
}

# Sends SIGTERM and waits for the program to end by itself, with status 0.
stop_program() {
  kill -TERM "$E2E_APP_PID"
  local deadline=$(($(now_ms) + 20000))
  while kill -0 "$E2E_APP_PID" 2>/dev/null; do
    (($(now_ms) < deadline)) || fail "the program did not end after SIGTERM"
    sleep 0.05
  done
  local status=0
  wait "$E2E_APP_PID" || status=$?
  E2E_APP_PID=
  ((status == 0)) || fail "the program ended with status $status"
}

# xdotool gives up with an X error when a window it looks at goes away during the search (icewm
# makes and drops windows all the time); such a search is simply repeated.
find_windows() {
  local out attempt
  for attempt in 1 2 3 4 5; do
    if out=$(xdotool search "$@" 2>"$E2E_DIR/xdotool.err"); then
      echo "$out"
      return 0
    fi
    grep -q 'X Error' "$E2E_DIR/xdotool.err" || return 1
  done
  return 1
}

# Ids of the mapped windows whose title matches the pattern; fails when there is none.
visible_window() { find_windows --onlyvisible --name "$1"; }

# The one mapped window whose title matches the pattern.
the_visible_window() {
  local ids
  ids=$(visible_window "$1") || return 1
  [ "$(echo "$ids" | wc -l)" = 1 ] || return 1
  echo "$ids"
}

# Geometry of a window as "x y width height" (position on the screen).
window_geometry() {
  xdotool getwindowgeometry --shell "$1" |
    awk -F= '{v[$1] = $2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

# A screenshot of one window, kept for pixel_at. xwd writes its header big-endian; the pixels
# follow the header, the window name and the colour map, LSB first, 3 or 4 bytes each.
E2E_SHOT=
E2E_SHOT_LAYOUT=
take_shot() {
  E2E_SHOT=$E2E_DIR/window.xwd
  xwd -silent -id "$1" >"$E2E_SHOT" 2>/dev/null || return 1
  # "start-of-pixels bytes-per-line bytes-per-pixel"
  E2E_SHOT_LAYOUT=$(od -An -tu1 -v -N100 "$E2E_SHOT" | awk '
    { for (i = 1; i <= NF; i++) b[n++] = $i }
    END {
      for (i = 0; i < 25; i++) h[i] = ((b[4*i] * 256 + b[4*i+1]) * 256 + b[4*i+2]) * 256 + b[4*i+3]
      if (h[7] != 0 || h[11] < 24) exit 1  # only 24/32-bit pixels, LSB first
      print h[0] + h[19] * 12, h[12], h[11] / 8
    }') || return 1
}

# Colour of one pixel of the last screenshot, as rrggbb.
pixel_at() {
  local start line bytes
  read -r start line bytes <<<"$E2E_SHOT_LAYOUT"
  od -An -tx1 -v -j $((start + $2 * line + $1 * bytes)) -N 3 "$E2E_SHOT" | awk '{print $3 $2 $1}'
}

have_xwd() { command -v xwd >/dev/null; }

# The sizes of the pictures in a window's icon (_NET_WM_ICON), as "WxH WxH ...": xprop heads
# each picture it draws with "Icon (W x H):".
window_icon_sizes() {
  xprop -id "$1" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
    sed 's/^Icon (\([0-9]*\) x \([0-9]*\))$/\1x\2/' | paste -sd ' '
}
