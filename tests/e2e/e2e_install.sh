#!/usr/bin/env bash
# scripts/install in a temporary home with the programs of this build: files, service, autostart
# entry, AutoBrello, an update in place that keeps the data and restarts the program, a missing
# package named with its install command, uninstall that leaves only the data, and purge. Where
# this machine can run a systemd user manager, the service is also run by one: a kill -9 brings
# the program back within 10 s, a normal end does not.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)
install_script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install
build=$(dirname "$E2E_PROGRAM")

# The session's own runtime folder, before start_display replaces it: its user service manager can
# give a test manager a cgroup of its own.
session_runtime=${XDG_RUNTIME_DIR:-}
start_display
export LANG=nl_NL.UTF-8 LC_ALL=
unset XDG_CONFIG_HOME
prefix=$HOME/.local/share/KorvelTV
unit=$HOME/.config/systemd/user/korvel-tv.service
unit_link=$HOME/.config/systemd/user/graphical-session.target.wants/korvel-tv.service
entry=$HOME/.config/autostart/korvel-tv.desktop
menu_entry=$HOME/.local/share/applications/korvel-tv.desktop
monitor_title='^TVMonitor$'
main_title='^Korvel® Brello - v'

# The program is started by the script, detached: its pid is found by its file, as the script does.
installed_pids() {
  # find fails on processes it may not look at or that ended meanwhile; what it found counts.
  { find /proc/[0-9]*/exe -maxdepth 0 -lname "$prefix/KorvelTV.bin*" 2>/dev/null || true; } | sed 's#^/proc/\([0-9]*\)/exe$#\1#'
}
running_pid() { [ "$(installed_pids | wc -l)" = 1 ] && installed_pids; }
not_running() { [ -z "$(installed_pids)" ]; }
install_cleanup() {
  local status=$? pid
  for pid in $(installed_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  [ -z "${MANAGER_PID:-}" ] || { kill -TERM "$MANAGER_PID" 2>/dev/null; wait "$MANAGER_PID" 2>/dev/null; } || true
  # e2e_cleanup reads the run's status from $?; without errexit, so a failed run is still cleaned.
  set +e
  (exit "$status")
  e2e_cleanup
}
trap install_cleanup EXIT

run_install() {
  echo "\$ scripts/install $*"
  "$install_script" --from-build "$build" "$@" 2>&1 | tee "$E2E_DIR/install.log"
  return "${PIPESTATUS[0]}"
}

# Only the office's data: what is left after an uninstall without --purge.
files_in() { (cd "$1" && find . -type f | LC_ALL=C sort | tr '\n' ' '); }

echo "--- first install, with the monitor"
# A 4K TV's scale set in the session goes with every restart the script does.
QT_SCALE_FACTOR=1 run_install --monitor || fail "install failed"
for name in KorvelTV.bin korvel-feedcheck korvel-tv-start; do
  [ -x "$prefix/$name" ] || fail "$name not installed"
done
cmp "$prefix/KorvelTV.xml" "$data/KorvelTV.autobrello.xml" || fail "first KorvelTV.xml is not the AutoBrello one"
grep -qxF "ExecStart=\"$prefix/KorvelTV.bin\"" "$unit" || fail "service does not start the installed program"
grep -qx 'Restart=on-failure' "$unit" || fail "service does not restart after a failure"
[ "$(readlink -f "$unit_link")" = "$unit" ] || fail "service not enabled for the graphical session"
grep -qxF "Exec=\"$prefix/korvel-tv-start\"" "$entry" || fail "autostart entry does not start the program"
desktop-file-validate "$entry" || fail "autostart entry not valid"
grep -qxF "Exec=\"$prefix/korvel-tv-start\" --show" "$menu_entry" || fail "no application menu entry"
grep -qx 'Name=Korvel TV' "$menu_entry" || fail "the menu entry is not called Korvel TV"
# The windows' class (see e2e_startup) ties them to the entry.
grep -qx 'StartupWMClass=KorvelTV' "$menu_entry" || fail "the menu entry does not name the windows' class"
desktop-file-validate "$menu_entry" || fail "application menu entry not valid"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze --user verify "$unit" 2>"$E2E_DIR/verify.log" || { cat "$E2E_DIR/verify.log" >&2; fail "service file not valid"; }
  # verify names problems of units it loads beside ours; only ours count.
  ! grep -F "$unit" "$E2E_DIR/verify.log" || fail "systemd-analyze reports on the service file"
else
  echo "systemd-analyze not installed: service file not verified"
fi

# No user service manager in this temporary home, so the script started the program itself.
wait_until 15 running_pid || fail "program not started by the install"
first_pid=$(running_pid)
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown with AutoBrello on"

echo "--- update in place: stops the copy normally, keeps the data, starts it again"
mkdir -p "$prefix/KorvelTV/XML"
cp "$data/TV_KORVEL.XML" "$prefix/KorvelTV/XML/TV_KORVEL.XML"
[ ! -e "$prefix/KorvelTVTitels.xml" ] || fail "layout file written before the program ended"
# Over ssh there is no display: the new copy goes where the old one was.
DISPLAY='' run_install || fail "update failed"
grep -q "Ending the running copy (pid $first_pid)" "$E2E_DIR/install.log" || fail "running copy not ended"
! kill -0 "$first_pid" 2>/dev/null || fail "first copy still runs"
# Only a normal end writes the layout file.
[ -f "$prefix/KorvelTVTitels.xml" ] || fail "the first copy was not ended normally: no layout file"
cmp "$prefix/KorvelTV.xml" "$data/KorvelTV.autobrello.xml" || fail "settings not kept"
cmp "$prefix/KorvelTV/XML/TV_KORVEL.XML" "$data/TV_KORVEL.XML" || fail "feed not kept"
wait_until 15 running_pid || fail "program not started again"
[ "$(running_pid)" != "$first_pid" ] || fail "same copy still runs"
tr '\0' '\n' <"/proc/$(running_pid)/environ" | grep -qx 'QT_SCALE_FACTOR=1' ||
  fail "the display's scale was not kept across the restart"
wait_until 15 visible_window "$monitor_title" || fail "monitor not shown after the update"

echo "--- --monitor on settings that are there"
run_install --no-start || fail "install --no-start failed"
wait_until 1 not_running || fail "program runs after --no-start"
# Each case: settings file before; the file --monitor must leave.
settings_case() {
  printf "$1" >"$prefix/KorvelTV.xml"
  run_install --monitor --no-start || fail "--monitor failed on: $1"
  printf "$2" | cmp - "$prefix/KorvelTV.xml" || fail "--monitor on '$1' gave: $(cat -A "$prefix/KorvelTV.xml")"
}
head='<?xml version="1.0" encoding="iso-8859-1"?>\r\n<Configuration>\r\n  <Hoofdscherm>\r\n'
tail='  </Hoofdscherm>\r\n</Configuration>\r\n'
settings_case "$head    <AutoBrello_Checked>FALSE</AutoBrello_Checked>\r\n    <Naam>\xe9\xe8</Naam>\r\n$tail" \
  "$head    <AutoBrello_Checked>TRUE</AutoBrello_Checked>\r\n    <Naam>\xe9\xe8</Naam>\r\n$tail"
settings_case "$head    <AutoBrello_Checked/>\r\n$tail" "$head    <AutoBrello_Checked>TRUE</AutoBrello_Checked>\r\n$tail"
settings_case "$head    <FormVersion>0</FormVersion>\r\n$tail" \
  "$head    <AutoBrello_Checked>TRUE</AutoBrello_Checked>\r\n    <FormVersion>0</FormVersion>\r\n$tail"
# A read-only settings file is the office's way of fixing the settings: left alone, and said so.
cp "$data/KorvelTV.first-run.xml" "$prefix/KorvelTV.xml"
chmod a-w "$prefix/KorvelTV.xml"
if run_install --monitor --no-start; then fail "--monitor on a read-only file reported success"; fi
grep -q 'read-only' "$E2E_DIR/install.log" || fail "read-only file not reported"
cmp "$prefix/KorvelTV.xml" "$data/KorvelTV.first-run.xml" || fail "read-only settings file changed"
chmod u+w "$prefix/KorvelTV.xml"

echo "--- a missing package is named with the command that installs it"
mkdir -p "$E2E_DIR/stubs"
printf '#!/bin/sh\necho "unknown-ok not-installed"\n' >"$E2E_DIR/stubs/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$E2E_DIR/stubs/id"
printf '#!/bin/sh\necho "apt-get must not run" >&2\nexit 99\n' >"$E2E_DIR/stubs/apt-get"
chmod +x "$E2E_DIR/stubs/"*
before=$(files_in "$prefix")
if PATH=$E2E_DIR/stubs:$PATH run_install --no-start; then fail "install went on without its packages"; fi
grep -q '^  sudo apt-get install --no-install-recommends .*fonts-liberation' "$E2E_DIR/install.log" ||
  fail "no install command for the missing packages"
! grep -q 'apt-get must not run' "$E2E_DIR/install.log" || fail "apt-get ran without root"
[ "$(files_in "$prefix")" = "$before" ] || fail "files changed without the packages"

echo "--- the autostart entry's command, where no user service manager runs, starts the program"
run_install --no-start || fail "install --no-start failed"
# Without a display (a log-in over ssh) it says so calmly and starts nothing.
DISPLAY='' WAYLAND_DISPLAY='' "$prefix/korvel-tv-start" 2>"$E2E_DIR/start.err" ||
  fail "korvel-tv-start failed without a display"
grep -q 'no display' "$E2E_DIR/start.err" || fail "korvel-tv-start said: $(cat "$E2E_DIR/start.err")"
not_running || fail "korvel-tv-start started the program without a display"
(cd / && setsid -f "$prefix/korvel-tv-start" </dev/null >/dev/null 2>&1)
wait_until 15 running_pid || fail "korvel-tv-start did not start the program"

echo "--- uninstall leaves only the data"
"$install_script" --uninstall | tee "$E2E_DIR/install.log" || fail "uninstall failed"
not_running || fail "program still runs after the uninstall"
[ ! -e "$unit" ] && [ ! -L "$unit_link" ] && [ ! -e "$entry" ] || fail "service or autostart entry left"
[ ! -e "$menu_entry" ] || fail "application menu entry left"
[ ! -e "$(dirname "$unit_link")" ] || fail "the empty graphical-session.target.wants folder left"
expected='./KorvelTV.xml ./KorvelTV/XML/TV_KORVEL.XML ./KorvelTVTitels.xml '
[ "$(files_in "$prefix")" = "$expected" ] || fail "left after uninstall: $(files_in "$prefix")"
cmp "$prefix/KorvelTV/XML/TV_KORVEL.XML" "$data/TV_KORVEL.XML" || fail "feed changed by the uninstall"

echo "--- install without autostart, then purge"
run_install --no-autostart --no-start || fail "install --no-autostart failed"
[ ! -e "$unit" ] && [ ! -e "$entry" ] || fail "autostart installed despite --no-autostart"
[ -x "$prefix/KorvelTV.bin" ] || fail "program not installed"
"$install_script" --uninstall --purge || fail "purge failed"
[ ! -e "$prefix" ] || fail "left after purge: $(files_in "$prefix")"

echo "--- another program folder, with a blank in its path"
other="$HOME/Korvel TV"
run_install --prefix "$other" --no-start || fail "install with --prefix failed"
[ -x "$other/KorvelTV.bin" ] && [ ! -e "$prefix" ] || fail "not installed into $other alone"
grep -qxF "ExecStart=\"$other/KorvelTV.bin\"" "$unit" || fail "service does not start $other/KorvelTV.bin"
desktop-file-validate "$entry" || fail "autostart entry with a blank in the path not valid"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze --user verify "$unit" 2>"$E2E_DIR/verify.log" || true
  ! grep -F "$unit" "$E2E_DIR/verify.log" || fail "systemd-analyze reports on the service file"
fi
run_install --prefix "$HOME/it's" --no-start && fail "a quote in the program folder's path was taken"
"$install_script" --prefix "$other" --uninstall --purge >/dev/null || fail "purge with --prefix failed"
[ ! -e "$other" ] && [ ! -e "$unit" ] && [ ! -e "$entry" ] || fail "left after purge with --prefix"

# --- The service under a real systemd user manager, where this machine can run one.
echo "--- service under a systemd user manager"
manager_up() { systemctl --user show-environment >/dev/null 2>&1; }
MANAGER_PID=
skip=
manager=$(command -v systemd || echo /lib/systemd/systemd)
if [ ! -x "$manager" ]; then
  skip="systemd is not installed"
elif [ ! -d /run/systemd/system ]; then
  # The manager refuses to run as a user instance on a system not booted with systemd.
  skip="this system was not booted with systemd (a container?)"
else
  # A manager needs a cgroup it may manage: root asks the system manager for a delegated scope, a
  # user the session's own user manager; without either it is started bare and may refuse.
  if [ "$(id -u)" = 0 ]; then
    launcher=(systemd-run --scope --quiet -p Delegate=yes --)
  elif XDG_RUNTIME_DIR=$session_runtime systemctl --user show-environment >/dev/null 2>&1; then
    launcher=(env XDG_RUNTIME_DIR="$session_runtime" systemd-run --user --scope --quiet
      -p Delegate=yes -- env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")
  else
    launcher=()
  fi
  "${launcher[@]}" "$manager" --user >"$E2E_DIR/manager.log" 2>&1 &
  MANAGER_PID=$!
  manager_gone() { manager_up || ! kill -0 "$MANAGER_PID" 2>/dev/null; }
  wait_until 20 manager_gone || true
  manager_up || skip="systemd --user did not come up: $(tail -n 3 "$E2E_DIR/manager.log")"
fi
if [ -n "$skip" ]; then
  echo "SKIP: no systemd user manager here: $skip."
  echo "      Restart after kill -9 and no restart after a normal end are not checked on this machine."
  echo "PASS"
  exit 0
fi
systemctl --user set-environment DISPLAY="$DISPLAY" LANG=nl_NL.UTF-8
# A sanitizer build of the program needs its options in the service too.
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!name:-}" ] || systemctl --user set-environment "$name=${!name}"
done
run_install || fail "install under the user manager failed"
grep -q 'Started the service korvel-tv.service' "$E2E_DIR/install.log" || fail "not started as the service"
main_pid() { systemctl --user show -p MainPID --value korvel-tv.service; }
service_state() { systemctl --user show -p ActiveState --value korvel-tv.service; }
running_under() { [ "$(service_state)" = active ] && [ "$(main_pid)" != 0 ] && [ "$(main_pid)" != "$1" ]; }
wait_until 15 running_under 0 || fail "service not running"
wait_until 15 visible_window "$main_title" || fail "main window not shown by the service"
killed=$(main_pid)
killed_at=$(now_ms)
kill -KILL "$killed"
wait_until 10 running_under "$killed" || fail "not back within 10 s of kill -9"
echo "back $(($(now_ms) - killed_at)) ms after kill -9"
[ "$(running_pid)" = "$(main_pid)" ] || fail "more than one copy after the restart"
# The autostart entry's command, run by a session that started the service already, adds no copy.
# Had it started the program itself, it would still run when the time is up.
timeout 10 "$prefix/korvel-tv-start" || fail "korvel-tv-start did not leave it to the running service"
[ "$(running_pid)" = "$(main_pid)" ] || fail "korvel-tv-start started a second copy beside the service"
ended=$(main_pid)
kill -TERM "$ended"
inactive() { [ "$(service_state)" = inactive ]; }
# A restart would be scheduled at once ("activating"); "inactive" with a clean result means none is.
wait_until 20 inactive || fail "service not ended by SIGTERM: $(service_state)"
[ "$(systemctl --user show -p Result --value korvel-tv.service)" = success ] || fail "normal end not a success"
not_running || fail "program started again after a normal end"
"$install_script" --uninstall --purge >/dev/null || fail "purge under the user manager failed"
echo "PASS"
