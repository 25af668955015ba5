#!/usr/bin/env bash
# The program as an office runs it: installed by scripts/install as the systemd user service,
# under a real user service manager and on a virtual screen. A kill -9 brings it back; an update
# through the dialogs ends with the new version running as the service's main process, which a
# kill -9 brings back as well; a release whose program ends at once is rolled back, with the old
# version running as the service again; a program that stops answering is restarted by the
# manager's watchdog.
#
# The manager runs in a mount namespace of its own (service_lib.sh).
#
# Arguments: KorvelTV 1.0.0.0, korvel-feedcheck, KorvelTV 1.0.0.1, the updater and the release
# packer, all test builds (their manifest URL and the updater's key come from the environment).
set -euo pipefail
source "$(dirname "$0")/service_lib.sh"
source "$(dirname "$0")/update_lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
NEW_PROGRAM=$3
UPDATER=$4
PACK=$5
PREFIX=$E2E_DIR/KorvelTV
SERVICE_LOGS=("$PREFIX/KorvelUpdater.log" "$E2E_DIR/install.log")
trap 'status=$?; set +e; [ "$status" = 0 ] || show_logs >&2; stop_manager; stop_nginx; (exit $status); e2e_cleanup' EXIT

give_private_run_folder

start_display
TITLE_1000='^Korvel® Brello - v1\.0\.0\.0$'
TITLE_1001='^Korvel® Brello - v1\.0\.0\.1$'

start_user_manager

main_pid() { systemctl --user show -p MainPID --value "$UNIT"; }
service_state() { systemctl --user show -p ActiveState --value "$UNIT"; }
# The service runs a program other than the one given (0: any), from the program folder.
running_other_than() {
  local pid
  pid=$(main_pid)
  [ "$(service_state)" = active ] && [ "$pid" != 0 ] && [ "$pid" != "$1" ] &&
    [ "$(readlink "/proc/$pid/exe")" = "$PREFIX/KorvelTV.bin" ]
}
# The service's program is (a copy of) the given file.
service_runs() { running_other_than 0 && cmp -s "$PREFIX/KorvelTV.bin" "$1"; }
updater_log_says() { grep -qF "$1" "$PREFIX/KorvelUpdater.log" 2>/dev/null; }

# A key pair of this run's own; the releases signed with it.
openssl genpkey -algorithm ed25519 -out "$E2E_DIR/maker.pem" 2>/dev/null
key=$(korvel_public_key_hex "$E2E_DIR/maker.pem")
release=$E2E_DIR/1.0.0.1/KorvelTV-1.0.0.1-linux-x86_64.korvel
broken=$E2E_DIR/1.0.0.2/KorvelTV-1.0.0.2-linux-x86_64.korvel
mkdir -p "$(dirname "$release")" "$(dirname "$broken")"
make_release "$PACK" "$E2E_DIR/maker.pem" 1.0.0.1 "$NEW_PROGRAM" "$UPDATER" "$2" "$release"
printf '#!/bin/sh\necho "this release cannot start" >&2\nexit 1\n' >"$E2E_DIR/ends-at-once"
make_release "$PACK" "$E2E_DIR/maker.pem" 1.0.0.2 "$E2E_DIR/ends-at-once" "$UPDATER" "$2" "$broken"
start_nginx

# What the service and the updater's transient unit get from the manager: the test hooks of the
# test builds, the language, the download folder, and a sanitizer build's options.
mkdir -p "$E2E_DIR/tmp"
systemctl --user set-environment LANG=nl_NL.UTF-8 TMPDIR="$E2E_DIR/tmp" \
  KORVEL_UPDATER_PUBLIC_KEY="$key" \
  KORVEL_TEST_UPDATE_FILE_URL="$NGINX_URL/liveupdate/KorvelTV/Updates.txt"
pass_sanitizer_options_and_log_output

# --- Installed as an office installs it: the service starts the program.
build=$E2E_DIR/build
mkdir -p "$build"
cp "$1" "$build/KorvelTV.bin"
cp "$2" "$build/korvel-feedcheck"
cp "$UPDATER" "$build/KorvelUpdater"
"$ROOT/scripts/install" --from-build "$build" --prefix "$PREFIX" >"$E2E_DIR/install.log" 2>&1 ||
  fail "scripts/install failed: $(cat "$E2E_DIR/install.log")"
grep -q "Started the service $UNIT" "$E2E_DIR/install.log" || fail "not started as the service"
wait_until 30 service_runs "$1" || fail "the service does not run the installed program"
wait_until 30 the_visible_window "$TITLE_1000" || fail "main window of 1.0.0.0 not shown"

# The manager starts it again 3 s after its end; the deadlines leave a loaded machine (the
# sanitizer build beside Wine) its time to start it.
killed=$(main_pid)
kill -KILL "$killed"
wait_until 60 running_other_than "$killed" || fail "not back after kill -9"
echo "back after kill -9"

# --- An update through the dialogs.
publish "$release" 1.0.0.1
before=$(main_pid)
click_through_update "$TITLE_1000"
confirm_update_until 60 running_other_than "$before"
wait_until 120 updater_log_says "update to 1.0.0.1 complete" || fail "the updater did not finish"
updater_log_says "(the service $UNIT)" || fail "the new version was not started through the service"
service_runs "$NEW_PROGRAM" || fail "the service does not run 1.0.0.1"
wait_until 30 the_visible_window "$TITLE_1001" || fail "main window of 1.0.0.1 not shown"
cmp -s "$PREFIX/KorvelTV.bin.previous" "$1" || fail "KorvelTV.bin.previous is not 1.0.0.0"
echo "1.0.0.1 runs as the service"

killed=$(main_pid)
kill -KILL "$killed"
wait_until 60 running_other_than "$killed" || fail "1.0.0.1 not back after kill -9"
service_runs "$NEW_PROGRAM" || fail "not 1.0.0.1 after kill -9"
wait_until 30 the_visible_window "$TITLE_1001" || fail "main window of 1.0.0.1 not back"
echo "1.0.0.1 back after kill -9"

# --- A release whose program ends at once: 1.0.0.1 comes back as the service.
publish "$broken" 1.0.0.2
click_through_update "$TITLE_1001"
confirm_update_until 60 updater_log_says "the previous files are back in place"
wait_until 30 service_runs "$NEW_PROGRAM" || fail "1.0.0.1 does not run as the service after the rollback"
wait_until 30 the_visible_window "$TITLE_1001" || fail "main window of 1.0.0.1 not back after the rollback"
ls "$PREFIX"/*.new "$PREFIX"/KorvelUpdater.journal >/dev/null 2>&1 && fail "the rollback left temporaries"
echo "rolled back to 1.0.0.1, running as the service"

# --- A program that stops answering: with a short watchdog it is ended and started again.
printf '[Service]\nWatchdogSec=3\nTimeoutAbortSec=2\n' >"$dropins/watchdog.conf"
systemctl --user daemon-reload
systemctl --user restart "$UNIT" || fail "restart with the short watchdog failed"
alive=$(main_pid)
# The manager notes the time of each notification: a program that answers is still the same
# process once its notifications span more than two watchdog periods.
pet_time() { systemctl --user show -p WatchdogTimestampMonotonic --value "$UNIT"; }
first_pet=$(python3 -c 'import time; print(int(time.monotonic() * 1000000))')
pets_span() { (($(pet_time) - first_pet > 7000000)) || [ "$(main_pid)" != "$alive" ]; }
wait_until 30 pets_span || fail "no watchdog notifications from the program"
[ "$(main_pid)" = "$alive" ] || fail "the watchdog restarted a program that answers"
kill -STOP "$alive"
# After the kills and the broken release above, the start's pace may first wait its 30 s.
wait_until 90 running_other_than "$alive" || fail "the watchdog did not restart a stopped program"
wait_until 60 the_visible_window "$TITLE_1001" || fail "main window not back after the watchdog"
echo "restarted by the watchdog"

[ "${E2E_KEEP:-0}" = 1 ] && cp "$PREFIX/KorvelUpdater.log" "$E2E_DIR/" 2>/dev/null
"$ROOT/scripts/install" --prefix "$PREFIX" --uninstall >/dev/null || fail "uninstall failed"
[ "$(service_state)" != active ] || fail "the service still runs after uninstall"
echo "PASS"
