#!/usr/bin/env bash
# The Windows program under Wine on Xvfb with icewm's notification area, from the folder that
# scripts/build-windows fills (dist/), as an office would unpack it:
#   wine_program.sh DIST_FOLDER LINUX_PROGRAM LINUX_FEEDCHECK
# - KorvelTV.exe starts with its caption and settings window; with AutoBrello and a feed it shows
#   the ride list (lime and red expected times) and the running clock;
# - a second start hands over to the first and ends;
# - the end of the Windows session ends it normally: both settings files written, equal byte for
#   byte to those the Linux program writes from the same folder on the same screen;
# - korvel-feedcheck.exe reads the test feeds as the Linux build does under the same regional
#   settings.
# A fresh Wine prefix each run; Wine has no Arial or Tahoma, so the prefix maps the Windows names
# the program asks for to the metric-compatible fonts, as fontconfig does on Linux.
dist=$(cd "$1" && pwd)
linux_program=$2
linux_feedcheck=$3
source "$(dirname "$0")/lib.sh" "$linux_program" "$linux_feedcheck"
data=$(cd "$(dirname "$0")/../data" && pwd)

wine=${KORVEL_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || fail "no Wine loader (Debian's wine64 package)"
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

start_display
export WINEPREFIX=$E2E_DIR/wine WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
export LANG=nl_NL.UTF-8 LC_ALL=
"$wine" wineboot -i >"$E2E_DIR/wineboot.log" 2>&1 || fail "wineboot could not make a prefix"
for pair in "Arial=Liberation Sans" "Tahoma=Liberation Sans" "Times New Roman=Liberation Serif" \
  "Courier New=Liberation Mono" "Calibri=Carlito" "Cambria=Caladea"; do
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ \
    /d "${pair#*=}" /f >/dev/null 2>&1 || fail "cannot set the font replacement ${pair%%=*}"
done
end_wine() { "$wineserver" -k 2>/dev/null || true; }
trap 'status=$?; end_wine; (exit $status); e2e_cleanup' EXIT

windows_folder=$E2E_DIR/windows
cp -r "$dist" "$windows_folder"
cp "$data/e2e/KorvelTV.autobrello.xml" "$windows_folder/KorvelTV.xml"
mkdir -p "$windows_folder/KorvelTV/XML"
cp "$data/e2e/TV_KORVEL.XML" "$windows_folder/KorvelTV/XML/TV_KORVEL.XML"

main_title='^Korvel® Brello - v1\.0\.0\.0$'
monitor_title='^TVMonitor$'

(cd "$windows_folder" && exec "$wine" ./KorvelTV.exe >>"$E2E_DIR/program.log" 2>&1) &
E2E_APP_PID=$!
program_runs() { kill -0 "$E2E_APP_PID" 2>/dev/null; }
shown_or_gone() { visible_window "$1" >/dev/null || ! program_runs; }
wait_until 60 shown_or_gone "$monitor_title" || fail "the ride list did not show"
program_runs || fail "KorvelTV.exe ended at start"
find_windows --name "$main_title" >/dev/null || fail "no settings window with the caption"
monitor=$(the_visible_window "$monitor_title") || fail "not exactly one ride list"
read -r _ _ width height < <(window_geometry "$monitor")
echo "ride list ${width}x${height}"

# The rows: the expected times are lime (on time) and red (late); the clock runs.
shows_rows() {
  take_shot "$monitor" || return 1
  python3 "$(dirname "$0")/../../scripts/lib/xwd2png.py" "$E2E_SHOT" "$E2E_DIR/list.png" \
    --expect-colour 00ff00 --expect-colour ff0000 2>/dev/null
}
wait_until 30 shows_rows || fail "the ride list shows no lime and red expected times"
clock_band() {
  take_shot "$monitor" || return 1
  local y x out=
  for ((y = height - 30; y < height - 8; y += 2)); do
    for ((x = 10; x < 280; x += 3)); do out+=$(pixel_at "$x" "$y"); done
  done
  echo "$out" | md5sum
}
first=$(clock_band)
clock_moved() { [ "$(clock_band)" != "$first" ]; }
wait_until 5 clock_moved || fail "the clock does not run"
echo "ride list and clock shown"

# A second start hands over and ends; the first keeps running, alone.
(cd "$windows_folder" && timeout 60 "$wine" ./KorvelTV.exe >>"$E2E_DIR/second.log" 2>&1) ||
  fail "the second start did not end with status 0"
program_runs || fail "the first copy ended at the second start"
[ "$(visible_window "$monitor_title" | wc -l)" = 1 ] || fail "a second ride list is shown"
echo "a second start handed over"

# The session ends: the program ends normally and writes both settings files.
rm -f "$windows_folder/KorvelTVTitels.xml"
"$wine" wineboot --end-session >>"$E2E_DIR/wineboot.log" 2>&1 || true
ended() { ! program_runs; }
wait_until 30 ended || fail "the end of the session did not end KorvelTV.exe"
# Like Windows, Wine ends what still runs once the session's end has been announced: what counts is
# that both files were written by then.
wait "$E2E_APP_PID" || true
E2E_APP_PID=
[ -s "$windows_folder/KorvelTVTitels.xml" ] || fail "no KorvelTVTitels.xml written at the end"
cmp -s "$windows_folder/KorvelTV.xml" "$data/e2e/KorvelTV.autobrello.xml" &&
  fail "KorvelTV.xml was not written at the end"
echo "the end of the session ended it normally"

# The Linux program from the same starting folder on the same screen, ended normally.
linux_folder=$E2E_DIR/linux
mkdir -p "$linux_folder/KorvelTV/XML"
cp "$linux_program" "$linux_folder/KorvelTV.bin"
cp "$data/e2e/KorvelTV.autobrello.xml" "$linux_folder/KorvelTV.xml"
cp "$data/e2e/TV_KORVEL.XML" "$linux_folder/KorvelTV/XML/TV_KORVEL.XML"
(cd / && exec "$linux_folder/KorvelTV.bin" >>"$E2E_DIR/linux.log" 2>&1) &
E2E_APP_PID=$!
wait_until 30 shown_or_gone "$monitor_title" || fail "the Linux ride list did not show"
wait_until 30 shows_rows || fail "the Linux ride list shows no rides"
stop_program
for file in KorvelTV.xml KorvelTVTitels.xml; do
  cmp "$windows_folder/$file" "$linux_folder/$file" ||
    { diff "$windows_folder/$file" "$linux_folder/$file" | head -20 >&2; fail "$file differs"; }
done
echo "both settings files equal the Linux program's"

# korvel-feedcheck.exe and the Linux one agree on every test feed: output and status.
checked=0
for feed in "$data"/feed/*.xml; do
  linux_status=0 windows_status=0
  "$linux_feedcheck" "$feed" >"$E2E_DIR/linux.out" 2>&1 || linux_status=$?
  "$wine" "$windows_folder/korvel-feedcheck.exe" "$feed" >"$E2E_DIR/windows.out" 2>&1 ||
    windows_status=$?
  # The path is shown as each system writes it, and Windows' console ends lines with CR LF.
  sed -e 's/\r$//' -e 's#Z:\\#/#' -e 's#\\#/#g' "$E2E_DIR/windows.out" >"$E2E_DIR/windows.norm"
  sed -e 's#\\#/#g' "$E2E_DIR/linux.out" >"$E2E_DIR/linux.norm"
  cmp -s "$E2E_DIR/linux.norm" "$E2E_DIR/windows.norm" && ((linux_status == windows_status)) || {
    diff "$E2E_DIR/linux.norm" "$E2E_DIR/windows.norm" | head -10 >&2
    fail "korvel-feedcheck.exe reads $(basename "$feed") otherwise ($windows_status, Linux $linux_status)"
  }
  checked=$((checked + 1))
done
echo "korvel-feedcheck.exe reads the $checked test feeds as the Linux build does"
