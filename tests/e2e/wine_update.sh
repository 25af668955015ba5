#!/usr/bin/env bash
# The Windows self-update under Wine, in a fresh prefix on Xvfb with icewm:
#   KORVEL_WINDOWS_SDK=<sdk> wine_update.sh RELEASE_BUILD_DIR
# RELEASE_BUILD_DIR is the Windows build folder for the run's releases, kept between runs so that
# a run after the first only relinks (build/windows-update-test, say). The run makes its own
# signing key and, with scripts/release --windows, version 1.0.0.0 (its installer) and 1.0.0.1
# (its release file), both with that key compiled in, and a release 1.0.0.2 whose KorvelTV.exe
# ends at once.
# - 1.0.0.0, installed silently and started at the log-on, ends normally and KorvelUpdater.exe
#   (started as the program starts it: KORVEL_TV_SERVICE=KorvelTVStart) installs 1.0.0.1 and
#   starts it the way the log-on start does: 1.0.0.1 then runs under KorvelTVStart.exe, and a kill
#   brings it back; the folder holds one whole release;
# - 1.0.0.2, whose program ends at once, is rolled back: 1.0.0.1 runs again, supervised.
# What the program's dialogs do before the updater starts is the Linux update tests' part.
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh" "$build"
source "$(dirname "$0")/wine_lib.sh"
source "$root/scripts/lib/release-sign.sh"
[ -n "${KORVEL_WINDOWS_SDK:-}" ] || fail "KORVEL_WINDOWS_SDK must name the Windows SDK"

key=$E2E_DIR/key.pem
openssl genpkey -algorithm ed25519 -out "$key" 2>/dev/null || fail "cannot make a key"
for version in 1.0.0.0 1.0.0.1; do
  KORVEL_RELEASE_BUILD=$build KORVEL_RELEASE_OUT=$E2E_DIR/out "$root/scripts/release" \
    --version "$version" --windows "$key" http://127.0.0.1/ >"$E2E_DIR/release-$version.log" 2>&1 ||
    { tail -20 "$E2E_DIR/release-$version.log" >&2; fail "scripts/release --windows $version failed"; }
done
new_release=$E2E_DIR/out/KorvelTV-1.0.0.1-windows-x86_64.korvel
# 1.0.0.2: its KorvelTV.exe is korvel-feedcheck.exe, which ends at once without a feed to read.
broken=$E2E_DIR/broken
mkdir -p "$broken"
cp "$build/dist/KorvelUpdater.exe" "$build/dist/korvel-feedcheck.exe" \
  "$build/dist/KorvelTVStart.exe" "$root/README.md" "$broken/"
cp "$build/dist/korvel-feedcheck.exe" "$broken/KorvelTV.exe"
korvel_make_installation_file "$build/korvel-release-pack-wine" 1.0.0.2 "$broken" "$key" \
  "$E2E_DIR/out/KorvelTV-1.0.0.2-windows-x86_64.korvel" >/dev/null 2>&1 ||
  fail "cannot make the release that ends at once"
echo "made releases 1.0.0.0, 1.0.0.1 and 1.0.0.2 with a key of this run"

start_wine
local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
folder=$(unix_path "$local_app_data\\Programs\\KorvelTV")
"$wine" "$E2E_DIR/out/KorvelTV-1.0.0.0-windows-x86_64-setup.exe" /S /NOSTART ||
  fail "the installer of 1.0.0.0 failed"
"$wine" wineboot >>"$E2E_DIR/wineboot.log" 2>&1 || fail "wineboot failed"
shows_version() { find_windows --name "^Korvel® Brello - v${1//./\\.}\$" >/dev/null; }
wait_until 60 shows_version 1.0.0.0 || fail "1.0.0.0 did not start at the log-on"
wait_until 30 wine_pid KorvelTVStart.exe || fail "no KorvelTVStart.exe"
echo "1.0.0.0 runs under KorvelTVStart.exe"

# The program's road to the updater: it starts it outside itself and ends normally, and the log-on
# start ends with it. The updater then waits on the program's lock.
update() {
  local file=$1
  cp "$file" "$E2E_DIR/download.korvel"
  (cd "$folder" && KORVEL_TV_SERVICE=KorvelTVStart exec "$wine" ./KorvelUpdater.exe \
    "'$(windows_path "$E2E_DIR/download.korvel")'" >>"$E2E_DIR/updater.out" 2>&1) &
  local updater=$!
  (cd "$folder" && "$wine" ./KorvelTV.exe --end) || fail "the program did not end normally"
  wait "$updater" || true
}
one_whole_release() {
  local name
  [ ! -e "$folder/KorvelUpdater.journal" ] || fail "a journal is left"
  for name in KorvelTV.exe KorvelUpdater.exe korvel-feedcheck.exe KorvelTVStart.exe README.md; do
    [ -f "$folder/$name" ] || fail "$name is missing"
    [ ! -e "$folder/$name.new" ] || fail "$name.new is left"
  done
}

update "$new_release"
grep -q 'update to 1.0.0.1 complete' "$folder/KorvelUpdater.log" ||
  { cat "$folder/KorvelUpdater.log" >&2; fail "the updater did not complete the update to 1.0.0.1"; }
wait_until 30 shows_version 1.0.0.1 || fail "1.0.0.1 does not run"
wait_until 30 wine_pid KorvelTVStart.exe || fail "1.0.0.1 runs without KorvelTVStart.exe"
one_whole_release
cmp -s "$folder/KorvelTV.exe" "$build/dist/KorvelTV.exe" || fail "KorvelTV.exe is not 1.0.0.1's"
echo "the update ended with 1.0.0.1 running under KorvelTVStart.exe"
ls "$folder" | grep -F '.aside-' | sed 's/^/  renamed aside: /' || true

first=$(wine_pid KorvelTV.exe) || fail "not one KorvelTV.exe"
kill -KILL "$first"
wait_until 30 another_one_runs KorvelTV.exe "$first" || fail "1.0.0.1 did not come back after a kill"
wait_until 30 shows_version 1.0.0.1 || fail "no 1.0.0.1 window after the restart"
echo "1.0.0.1 came back after a kill"

# A release whose program ends at once is rolled back, and 1.0.0.1 runs again, supervised.
update "$E2E_DIR/out/KorvelTV-1.0.0.2-windows-x86_64.korvel"
grep -q 'the previous files are back in place' "$folder/KorvelUpdater.log" ||
  { cat "$folder/KorvelUpdater.log" >&2; fail "1.0.0.2 was not rolled back"; }
wait_until 30 shows_version 1.0.0.1 || fail "1.0.0.1 does not run after the rollback"
wait_until 30 wine_pid KorvelTVStart.exe || fail "1.0.0.1 runs without KorvelTVStart.exe after the rollback"
one_whole_release
cmp -s "$folder/KorvelTV.exe" "$build/dist/KorvelTV.exe" || fail "KorvelTV.exe is not 1.0.0.1's again"
echo "1.0.0.2, which ends at once, was rolled back to 1.0.0.1"
