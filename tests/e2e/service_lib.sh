# Shared pieces of the runs under a real systemd user manager (service_update.sh,
# e2e_service_late_display.sh). The manager runs only on a system that booted with systemd
# (/run/systemd/system), so a run gives it that in a mount namespace of its own, together with its
# own home and runtime folder: nothing outside the run changes, and whatever it mounted goes with
# it. Sourced first, in place of lib.sh: it re-runs the script inside the namespace, then sources
# lib.sh.
SERVICE_MANAGER=$(command -v systemd || echo /lib/systemd/systemd)
if [ -z "${KORVEL_E2E_NAMESPACE:-}" ]; then
  if [ "$(id -u)" != 0 ] || [ ! -x "$SERVICE_MANAGER" ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: a user service manager in a private mount namespace needs root, unshare and systemd"
    exit 77
  fi
  exec unshare -m --propagation private env KORVEL_E2E_NAMESPACE=1 bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
UNIT=korvel-tv.service
MANAGER_PID=
# Logs that a failed run shows, besides the manager's own.
SERVICE_LOGS=()

stop_manager() {
  if [ -n "$MANAGER_PID" ]; then
    # The manager stops its services (the program writes its settings) before it ends.
    kill -TERM "$MANAGER_PID" 2>/dev/null || true
    wait "$MANAGER_PID" 2>/dev/null || true
    MANAGER_PID=
  fi
}

show_logs() {
  local file
  for file in "$E2E_DIR/manager.log" "${SERVICE_LOGS[@]}"; do
    [ -s "$file" ] && { echo "--- $file"; tail -n 40 "$file"; }
  done
  systemctl --user status "$UNIT" --no-pager 2>/dev/null | head -n 12 || true
}

# The manager's own runtime state lives under /run/systemd; this mount namespace gets an empty one.
give_private_run_folder() {
  if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; else mount -t tmpfs tmpfs /run; fi
  mkdir -p /run/systemd/system
}

# Starts the user manager and waits until it answers.
start_user_manager() {
  "$SERVICE_MANAGER" --user >"$E2E_DIR/manager.log" 2>&1 &
  MANAGER_PID=$!
  wait_until 30 manager_up_or_gone || true
  manager_up || fail "systemd --user did not come up: $(tail -n 5 "$E2E_DIR/manager.log")"
}
manager_up() { systemctl --user show-environment >/dev/null 2>&1; }
manager_up_or_gone() { manager_up || ! kill -0 "$MANAGER_PID" 2>/dev/null; }

# A sanitizer build's options reach the service and what the manager starts for it; what the
# program prints goes to a file of the run (there is no journal here).
pass_sanitizer_options_and_log_output() {
  local name
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!name:-}" ] || systemctl --user set-environment "$name=${!name}"
  done
  dropins=$HOME/.config/systemd/user/$UNIT.d
  mkdir -p "$dropins"
  printf '[Service]\nStandardOutput=append:%s\nStandardError=append:%s\n' \
    "$E2E_DIR/program.log" "$E2E_DIR/program.log" >"$dropins/output.conf"
}
