#!/usr/bin/env bash
# The service at a log-in whose display comes late: installed by scripts/install, started by a
# real systemd user manager while its display is not there yet. The program fails to start again
# and again; the manager never gives up, the starts slow down to one every 30 s, and when the
# display comes up two minutes later the program runs as the service with its main window within a
# minute. A stop, also during the slow wait, ends it and nothing starts it again.
#
# The manager runs in a mount namespace of its own (service_lib.sh).
set -euo pipefail
source "$(dirname "$0")/service_lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SERVICE_LOGS=("$E2E_DIR/install.log")
trap 'status=$?; set +e; [ "$status" = 0 ] || show_logs >&2; stop_manager; (exit $status); e2e_cleanup' EXIT

give_private_run_folder

# The display the session will have: its number is known from the start, its server comes later.
private_home
number=
for candidate in $(shuf -i 200-899 -n 40); do
  if [ ! -e "/tmp/.X$candidate-lock" ] && [ ! -e "/tmp/.X11-unix/X$candidate" ]; then
    number=$candidate
    break
  fi
done
[ -n "$number" ] || fail "no free display number"
export DISPLAY=:$number

start_user_manager
systemctl --user set-environment DISPLAY="$DISPLAY" LANG=nl_NL.UTF-8
pass_sanitizer_options_and_log_output

PREFIX=$E2E_DIR/KorvelTV
build=$E2E_DIR/build
mkdir -p "$build"
cp "$1" "$build/KorvelTV.bin"
cp "$2" "$build/korvel-feedcheck"
"$ROOT/scripts/install" --from-build "$build" --prefix "$PREFIX" --no-start >"$E2E_DIR/install.log" 2>&1 ||
  fail "scripts/install failed: $(cat "$E2E_DIR/install.log")"
systemctl --user daemon-reload

property() { systemctl --user show -p "$1" --value "$UNIT"; }
# Each look at the service notes whether the manager had given it up ("failed"): it never may.
watch_service() {
  [ "$(property ActiveState)" != failed ] || fail "the manager gave the service up: $(property Result)"
}
slow_waits() { grep -c 'starting again in 30 s' "$E2E_DIR/program.log" 2>/dev/null || true; }
# The pace has waited before a start more often than the given number of times.
slow_pace_since() {
  watch_service
  (($(slow_waits) > $1))
}
# As a log-in does: the session's target starts the service without waiting for it.
log_in() {
  systemctl --user start --no-block "$UNIT"
  started_at=$(now_ms)
}

echo "--- no display: the starts slow down and go on"
log_in
before=$(slow_waits)
wait_until 60 slow_pace_since "$before" || fail "no slow pace after quick failures: $(property ActiveState)"
echo "slow pace after $(property NRestarts) restarts, $((($(now_ms) - started_at) / 1000)) s after the start"

echo "--- a stop during the slow wait ends it"
systemctl --user stop "$UNIT"
[ "$(property ActiveState)" = inactive ] || fail "not ended by a stop: $(property ActiveState)"
[ "$(property Result)" = success ] || fail "the stop was not a normal end: $(property Result)"
[ -z "$(property Job)" ] || fail "a start is still queued after the stop"
[ ! -e "$XDG_RUNTIME_DIR/korvel-tv-$(id -u).pace" ] || fail "the stop did not start the count anew"

echo "--- a new log-in; the display comes two minutes after it"
log_in
before=$(slow_waits)
# The display's arrival is the scene's own moment, two minutes after the log-in; until then each
# look checks that the service is not given up.
display_due() {
  watch_service
  (($(now_ms) - started_at >= 120000))
}
wait_until 130 display_due || fail "the two minutes before the display did not pass"
(($(slow_waits) > before)) || fail "the starts did not slow down before the display came"
echo "display comes after $(property NRestarts) restarts, $(($(slow_waits) - before)) slow waits"

Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$E2E_DIR/xvfb.log" 2>&1 &
E2E_XVFB_PID=$!
arrived_at=$(now_ms)
wait_until 20 display_or_gone "$E2E_XVFB_PID" || fail "the display did not come up"
xdpyinfo >/dev/null 2>&1 || fail "the display $DISPLAY did not come up: $(cat "$E2E_DIR/xvfb.log")"
try_start_window_manager || fail "icewm did not come up"

runs_as_service() {
  local pid
  pid=$(property MainPID)
  [ "$(property ActiveState)" = active ] && [ "$pid" != 0 ] &&
    [ "$(readlink "/proc/$pid/exe")" = "$PREFIX/KorvelTV.bin" ]
}
main_window() { the_visible_window '^Korvel® Brello - v'; }
service_shown() { runs_as_service && main_window; }
wait_until 60 service_shown || fail "not running with its window within a minute of the display"
echo "running with its window $((($(now_ms) - arrived_at) / 1000)) s after the display came"

echo "--- a stop ends it"
pid=$(property MainPID)
systemctl --user stop "$UNIT"
[ "$(property ActiveState)" = inactive ] || fail "not ended by a stop: $(property ActiveState)"
[ "$(property Result)" = success ] || fail "the stop was not a normal end: $(property Result)"
[ -z "$(property Job)" ] || fail "a start is queued after the stop"
! kill -0 "$pid" 2>/dev/null || fail "the program still runs after the stop"
"$ROOT/scripts/install" --prefix "$PREFIX" --uninstall --purge >/dev/null || fail "uninstall failed"
echo "PASS"
