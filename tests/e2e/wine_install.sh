#!/usr/bin/env bash
# The Windows installer and the log-on start under Wine, in a fresh prefix on Xvfb with icewm:
#   wine_install.sh SETUP_EXE
# (SETUP_EXE: BUILD_DIR/KorvelTV-<version>-windows-x86_64-setup.exe of scripts/build-windows)
# - the silent installer installs into the user's own program folder, with the Start-menu entry,
#   the Run key and the settings file with AutoBrello, and starts nothing when asked so;
# - a simulated log-on (wineboot runs the Run key) starts the program under KorvelTVStart.exe, the
#   ride list shown;
# - a kill -9 of the program brings it back; a SIGSTOP (a frozen clock) gets it ended and started
#   again within two minutes;
# - installing over the running copy ends it normally (settings written), keeps the feed, the
#   pages and the settings (AutoBrello changed alone) and starts it again;
# - "KorvelTV --end" ends program and log-on start for good;
# - the uninstaller removes the program's files and the Run key and keeps the office's data;
#   with /PURGE the data goes too, but never what a linked folder holds.
setup=$(realpath "$1")
source "$(dirname "$0")/lib.sh" "$setup"
source "$(dirname "$0")/wine_lib.sh"
data=$(cd "$(dirname "$0")/../data" && pwd)
[ -f "$setup" ] || fail "no installer at $1"

start_wine
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
monitor_title='^TVMonitor$'
run_key_value() { "$wine" reg query "$run_key" /v "Korvel TV" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }

local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
folder=$(unix_path "$local_app_data\\Programs\\KorvelTV")
[ -n "$folder" ] || fail "no Unix path for the user's program folder"

# The silent installation, starting nothing.
"$wine" "$setup" /S /AUTOBRELLO=1 /NOSTART || fail "the silent installer ended with status $?"
for name in KorvelTV.exe KorvelTVStart.exe KorvelUpdater.exe korvel-feedcheck.exe README.md \
  Qt6Core.dll platforms/qwindows.dll Uninstall.exe; do
  [ -f "$folder/$name" ] || fail "the installer did not install $name"
done
printf '%s\r\n' '<?xml version="1.0" encoding="iso-8859-1"?>' '<Configuration>' '  <Hoofdscherm>' \
  '    <AutoBrello_Checked>TRUE</AutoBrello_Checked>' '  </Hoofdscherm>' '</Configuration>' \
  >"$E2E_DIR/expected.xml"
cmp "$folder/KorvelTV.xml" "$E2E_DIR/expected.xml" || fail "KorvelTV.xml is not the AutoBrello file"
[ "$(run_key_value)" = "\"$local_app_data\\Programs\\KorvelTV\\KorvelTVStart.exe\"" ] ||
  fail "the Run key holds \"$(run_key_value)\""
find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Korvel TV/Korvel TV.lnk' | grep -q . ||
  fail "no Start-menu entry"
none_runs KorvelTV.exe || fail "/NOSTART started the program"
echo "the silent installer installed"

mkdir -p "$folder/KorvelTV/XML"
cp "$data/e2e/TV_KORVEL.XML" "$folder/KorvelTV/XML/TV_KORVEL.XML"
printf '{\\rtf1\\ansi Korvel}' >"$folder/KorvelTV/XML/TV_KORVEL_PUB_1.RTF"

# The log-on: wineboot runs the Run key, as Windows does at log-on.
"$wine" wineboot >>"$E2E_DIR/wineboot.log" 2>&1 || fail "wineboot failed"
wait_until 60 wine_pid KorvelTVStart.exe || fail "the log-on did not start KorvelTVStart.exe"
wait_until 60 visible_window "$monitor_title" || fail "the ride list did not show after the log-on"
first=$(wine_pid KorvelTV.exe) || fail "not one KorvelTV.exe"
echo "the log-on started the program under KorvelTVStart.exe"

# A kill brings it back.
kill -KILL "$first"
wait_until 30 another_one_runs KorvelTV.exe "$first" || fail "KorvelTV.exe did not come back after a kill"
wait_until 60 visible_window "$monitor_title" || fail "no ride list after the restart"
echo "a kill brought it back"

# A frozen program (every thread stopped, the clock too) is ended and started again.
stopped=$(wine_pid KorvelTV.exe) || fail "not one KorvelTV.exe"
kill -STOP "$stopped"
wait_until 120 another_one_runs KorvelTV.exe "$stopped" ||
  fail "a stopped KorvelTV.exe was not restarted within two minutes"
gone "$stopped" || fail "the stopped KorvelTV.exe still exists"
wait_until 60 visible_window "$monitor_title" || fail "no ride list after the hang's restart"
echo "a frozen program was started again"

# Installing over the running copy: it ends normally and starts again; the data stay, the
# settings with AutoBrello changed alone.
running=$(wine_pid KorvelTV.exe) || fail "not one KorvelTV.exe"
rm -f "$folder/KorvelTVTitels.xml"
"$wine" "$setup" /S /AUTOBRELLO=0 || fail "the installer over a running copy ended with status $?"
gone "$running" || fail "the running copy still runs after the installation"
[ -s "$folder/KorvelTVTitels.xml" ] || fail "the running copy did not end normally (no KorvelTVTitels.xml)"
cmp -s "$folder/KorvelTV/XML/TV_KORVEL.XML" "$data/e2e/TV_KORVEL.XML" || fail "the feed changed"
[ -f "$folder/KorvelTV/XML/TV_KORVEL_PUB_1.RTF" ] || fail "the page is gone"
grep -q '<AutoBrello_Checked>FALSE</AutoBrello_Checked>' "$folder/KorvelTV.xml" ||
  fail "AutoBrello was not set off"
grep -q '<BrelloUpdate_Position>' "$folder/KorvelTV.xml" || fail "the other settings are gone"
wait_until 60 another_one_runs KorvelTV.exe "$running" || fail "the installer did not start it again"
wait_until 30 wine_pid KorvelTVStart.exe || fail "the installer did not start the log-on start"
# Up once it holds its folder's lock (the ride list no longer shows at start).
holds_lock() { [ -s "$folder/KorvelTV.lock" ] && wine_pid KorvelTV.exe; }
wait_until 60 holds_lock || fail "the program started by the installer took no lock"
echo "installing over the running copy kept the data"

# "KorvelTV --end" ends it for good: nothing starts it again.
(cd "$folder" && "$wine" ./KorvelTV.exe --end) || fail "KorvelTV --end ended with status $?"
wait_until 20 none_runs KorvelTV.exe || fail "KorvelTV.exe runs after --end"
none_runs KorvelTVStart.exe || fail "KorvelTVStart.exe runs after --end"
echo "KorvelTV --end ended it"

# The uninstaller (it runs a copy of itself from the temporary folder) keeps the office's data.
uninstalled() { [ ! -e "$folder/Uninstall.exe" ] && [ ! -e "$folder/KorvelTV.exe" ]; }
start_logon() {
  "$wine" wineboot >>"$E2E_DIR/wineboot.log" 2>&1
  wait_until 60 holds_lock || fail "the program did not start"
}
start_logon
"$wine" "$folder/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
wait_until 60 uninstalled || fail "the uninstaller left the program's files"
none_runs KorvelTV.exe || fail "KorvelTV.exe runs after the uninstallation"
left=$(cd "$folder" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./KorvelTV.xml ./KorvelTV/XML/TV_KORVEL.XML ./KorvelTV/XML/TV_KORVEL_PUB_1.RTF ./KorvelTVTitels.xml " ] ||
  fail "after the uninstallation the folder holds: $left"
[ -z "$(run_key_value)" ] || fail "the Run key is still there"
echo "the uninstaller kept the data"

# /PURGE removes the data too, but not through a folder that is a link (a dispatch PC's share).
"$wine" "$setup" /S /NOSTART || fail "the installer ended with status $?"
share=$E2E_DIR/share
mkdir -p "$share"
cp "$data/e2e/TV_KORVEL.XML" "$share/"
mv "$folder/KorvelTV/XML" "$folder/KorvelTV/XML.own"
ln -s "$share" "$folder/KorvelTV/XML"
"$wine" "$folder/Uninstall.exe" /S /PURGE || fail "the uninstaller ended with status $?"
wait_until 60 uninstalled || fail "the uninstaller left the program's files"
[ -f "$share/TV_KORVEL.XML" ] && [ -L "$folder/KorvelTV/XML" ] ||
  fail "/PURGE removed the feed through a link, or the link"
[ ! -e "$folder/KorvelTV.xml" ] && [ ! -e "$folder/KorvelTVTitels.xml" ] ||
  fail "/PURGE kept the settings"
echo "/PURGE removed the data but not through a link"
