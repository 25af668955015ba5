# Shared pieces of the end-to-end runs: a private X display with a window manager that has a
# notification area, a fresh program folder with the real program in it, and waits with deadlines.
# Sourced by tests/e2e/e2e_*.sh, which get the program's path as $1.
set -euo pipefail

E2E_PROGRAM=$1
E2E_DIR=$(mktemp -d /tmp/korvel-e2e.XXXXXX)
E2E_PIDS=()
E2E_APP_PID=

e2e_cleanup() {
  local pid
  for pid in $E2E_APP_PID "${E2E_PIDS[@]}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ "${E2E_KEEP:-0}" = 1 ]; then echo "kept $E2E_DIR"; else rm -rf "$E2E_DIR"; fi
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds or the deadline passes.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_until 20 xdpyinfo || fail "Xvfb did not start"
  HOME=$E2E_DIR icewm >"$E2E_DIR/icewm.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_until 20 tray_exists || fail "icewm's notification area did not appear"
}

tray_exists() { xwininfo -root -tree | grep -q '"SystemTray"'; }

# Number of icons docked in icewm's notification area.
tray_icon_count() {
  local tray
  tray=$(xwininfo -root -tree | awk '/"SystemTray"/ {print $1; exit}')
  [ -n "$tray" ] || { echo 0; return; }
  xwininfo -children -id "$tray" | awk '/child(ren)?[:.]/ {print $1; exit}' | sed 's/[^0-9]//g;s/^$/0/'
}

# A fresh program folder holding a copy of the program alone.
make_program_folder() {
  E2E_FOLDER=$E2E_DIR/program
  mkdir -p "$E2E_FOLDER"
  cp "$E2E_PROGRAM" "$E2E_FOLDER/KorvelTV.bin"
}

start_program() {
  (cd / && LANG=nl_NL.UTF-8 LC_ALL= "$E2E_FOLDER/KorvelTV.bin" >"$E2E_DIR/program.log" 2>&1) &
  E2E_APP_PID=$!
}

# Sends SIGTERM and waits for the program to end by itself.
stop_program() {
  kill -TERM "$E2E_APP_PID"
  local deadline=$((SECONDS + 20))
  while kill -0 "$E2E_APP_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program did not end after SIGTERM"
    sleep 0.05
  done
  wait "$E2E_APP_PID" || fail "the program ended with status $?"
  E2E_APP_PID=
}

visible_window() { xdotool search --onlyvisible --name "$1"; }
